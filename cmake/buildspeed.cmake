# What makes a cold build of the tree faster without changing what it builds.
#
# Precompiled headers: most of a translation unit's compile time here is spent
# parsing Qt's and gtest's headers again. Every target of six or more C++
# sources gets one precompiled header of the headers most of its files include
# (the Qt Core types everywhere, the widgets where the target links Qt Widgets,
# gtest where it links gtest). A smaller target would pay more for
# the header than they save. DAVU_PCH=OFF builds without them, which also checks
# that every file still includes what it uses.
#
# ccache caches a file compiled with a precompiled header only when told that the
# header's macros and time stamps may be trusted (its sloppiness settings), so the
# compiler launcher passes those settings along.
#
# Unity builds: a test program's sources are compiled a batch at a time (DAVU_UNITY_BATCH,
# eight files, to one translation unit), so that gtest's and Qt's templates are
# instantiated and optimised once a batch instead of once a file; a test file's
# own code is small next to them. This halves a test program's compile time.
# The programs and libraries under test compile file by file as before. Test files
# of one program therefore share one namespace: no two may define the same helper
# in their anonymous namespaces. DAVU_UNITY=OFF compiles every file on its own.
#
# Test code unoptimised: a test program's own files compile at -O0 (DAVU_TEST_O0) in
# every tree, whatever the build type. The code they test is the libraries' and keeps
# the tree's optimisation; the tests' own code is assertions, fixtures and gtest's
# templates, whose optimisation took a third of their compile time and saved nothing
# worth having when they run.
#
# The fuzzing tree (clang, a few small targets) builds without precompiled headers.
#
# The linker: lld where it is installed (DAVU_LINKER=default keeps the system's).
# Linking is a small part of a cold build (a few per cent); lld makes it smaller still.

option(DAVU_PCH "Precompile the Qt and gtest headers of targets with several sources" ON)
option(DAVU_UNITY "Compile the sources of each test program a batch at a time" ON)
set(DAVU_UNITY_BATCH 8 CACHE STRING "test sources compiled as one translation unit")
option(DAVU_TEST_O0 "Compile the test programs' own sources without optimisation" ON)
set(DAVU_LINKER "lld" CACHE STRING "linker passed to -fuse-ld (lld, mold, gold) or \"default\"")

if(DAVU_CCACHE AND DAVU_PCH AND NOT DAVU_FUZZ)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${DAVU_CCACHE})
endif()

if(NOT DAVU_LINKER STREQUAL "default")
  find_program(DAVU_LINKER_PROGRAM NAMES ld.${DAVU_LINKER})
  if(DAVU_LINKER_PROGRAM)
    add_link_options(-fuse-ld=${DAVU_LINKER})
  else()
    message(STATUS "ld.${DAVU_LINKER} not found: the system's linker links")
  endif()
endif()

set(DAVU_PCH_CORE <QByteArray> <QHash> <QList> <QObject> <QString> <QStringList> <QVariant>
    <algorithm> <functional> <memory> <optional> <string> <vector>)
set(DAVU_PCH_WIDGETS <QWidget> <QLabel> <QPushButton> <QLineEdit> <QTabWidget> <QDialog> <QLayout>)
set(DAVU_PCH_GTEST <gtest/gtest.h>)

# True in ${out} when ${target} links ${wanted}, directly or through the libraries it links.
function(davu_links_to target wanted out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(l ${libs})
      if(l MATCHES "${wanted}")
        set(found TRUE)
      elseif(TARGET ${l} AND NOT l MATCHES "^Qt6::|^GTest::")
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Gives every C++ target of ${dir} and the folders below it its precompiled header,
# and every test program its unity build.
function(davu_speed_up_build dir)
  if(NOT DAVU_PCH AND NOT DAVU_UNITY AND NOT DAVU_TEST_O0)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources n)
    davu_links_to(${t} "^GTest::" gtest)
    if(gtest AND DAVU_TEST_O0 AND NOT DAVU_FUZZ)
      # Comes after the build type's flags on the command line, so it wins.
      target_compile_options(${t} PRIVATE -O0)
    endif()
    if(gtest AND DAVU_UNITY AND NOT DAVU_FUZZ)
      # A batch is one translation unit: the header is worth precompiling only
      # for a program of six batches or more.
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DAVU_UNITY_BATCH})
      math(EXPR n "(${n} + ${DAVU_UNITY_BATCH} - 1) / ${DAVU_UNITY_BATCH}")
    endif()
    if(NOT DAVU_PCH OR n LESS 6)
      continue()
    endif()
    set(headers ${DAVU_PCH_CORE})
    davu_links_to(${t} "^Qt6::Widgets$" widgets)
    if(widgets)
      list(APPEND headers ${DAVU_PCH_WIDGETS})
    endif()
    if(gtest)
      list(APPEND headers ${DAVU_PCH_GTEST})
    endif()
    target_precompile_headers(${t} PRIVATE ${headers})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    davu_speed_up_build(${sub})
  endforeach()
endfunction()
