// Every message decoder. The first byte chooses the decoder (and, for a rows
// chunk, the second byte the column count); the rest is the body of a frame.
// A body the decoder accepts must survive a round trip: encoding what was decoded
// and decoding that again gives the same bytes once more. The cell-by-cell reader
// of rows chunks must accept exactly the chunks the value decoder accepts, with
// the same values.
#include "core/errors.h"
#include "protocol/messages.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace davu;
using namespace davu::proto;

namespace {

QByteArray bodyOf(const QByteArray& frame) { return frame.mid(5); }

template <class Decode>
void roundTrip(const QByteArray& body, Decode decode)
{
    QByteArray once;
    try {
        once = bodyOf(encode(decode(body)));
    } catch (const ProtocolError&) {
        return;
    }
    const QByteArray twice = bodyOf(encode(decode(once)));  // must not throw
    if (twice != once)
        std::abort();
}

// Both rows-chunk decoders agree on a body: both refuse it, or both accept it
// with the same values.
void sameCells(const QByteArray& body, std::size_t columns)
{
    std::optional<RowsChunk> chunk;
    try {
        chunk = decodeRowsChunk(body, columns);
    } catch (const ProtocolError&) {}
    std::vector<RawValue> cells;
    RawRowsChunk raw;
    try {
        raw = decodeRawRowsChunk(body, columns, cells);
    } catch (const ProtocolError&) {
        if (chunk)
            std::abort();
        return;
    }
    if (!chunk || raw.id != chunk->id || raw.rows != chunk->rows || cells.size() != chunk->values.size())
        std::abort();
    // Compared as encoded: a NaN is not equal to itself.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Writer a, b;
        a.value(cells[i].toValue());
        b.value(chunk->values[i]);
        if (a.buffer() != b.buffer())
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t columns = 1 + data[1] % 32;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    switch (data[0] % 15) {
    case 0: roundTrip(body, decodeHello); break;
    case 1: roundTrip(body, decodeSignOn); break;
    case 2: roundTrip(body, decodeQuery); break;
    case 3: roundTrip(body, decodeExecute); break;
    case 4: roundTrip(body, decodeCoded); break;
    case 5: roundTrip(body, decodeHelloReply); break;
    case 6: roundTrip(body, decodeVerdict); break;
    case 7: roundTrip(body, decodeRowsBegin); break;
    case 8:
        roundTrip(body, [&](const QByteArray& b) { return decodeRowsChunk(b, columns); });
        sameCells(body, columns);
        break;
    case 9: roundTrip(body, decodeRowsEnd); break;
    case 10: roundTrip(body, decodeExecResult); break;
    case 11: roundTrip(body, decodeCodedReply); break;
    case 12: roundTrip(body, decodeError); break;
    case 13: roundTrip(body, decodeProtocolError); break;
    case 14: try { peekRequestId(body);
        } catch (const ProtocolError&) {}
        break;
    }
    return 0;
}
