# Writes a C++ source that holds one file's text as a raw string literal.
#   cmake -DIN=<file> -DOUT=<source> -DNAME=<identifier> -P embed.cmake
# The source defines `extern const char* const davu::server::<NAME>;`.
file(READ "${IN}" content)
string(FIND "${content}" ")davu_embed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter and cannot be embedded")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n"
  "namespace davu::server {\n"
  "extern const char* const ${NAME};\n"
  "const char* const ${NAME} = R\"davu_embed(${content})davu_embed\";\n"
  "}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
