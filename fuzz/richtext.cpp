// Notes as the item master stores them, RTF or not: read and turned into HTML.
// Nothing is an error here; beyond a crash or a sanitizer report, a run that is
// empty or that shares its formatting with the run before it is a fault.
#include "core/richtext.h"

#include <cstdint>
#include <cstdlib>

using namespace davu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString note = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const TextParagraph& paragraph : ReadRtf(note)) {
        for (std::size_t i = 0; i < paragraph.size(); ++i) {
            const TextRun& r = paragraph[i];
            if (r.text.isEmpty())
                std::abort();
            if (i > 0 && r.bold == paragraph[i - 1].bold && r.italic == paragraph[i - 1].italic
                && r.underline == paragraph[i - 1].underline)
                std::abort();
        }
    }
    volatile qsizetype length = NotesHtml(note).size();
    (void)length;
    return 0;
}
