// The frame reader as both ends use it: the input arrives in pieces (the first
// byte sets the piece size), every whole frame goes to the decoder of its type,
// and a rows chunk is read with the column count of the last rows header. A
// ProtocolError ends the stream, as it ends a connection.
#include "core/errors.h"
#include "protocol/messages.h"

#include <cstdint>

using namespace davu;
using namespace davu::proto;

namespace {

void decode(const FrameReader::Frame& f, std::size_t& columns)
{
    switch (f.type) {
    case MsgType::Hello: decodeHello(f.body); break;
    case MsgType::SignOn: decodeSignOn(f.body); break;
    case MsgType::Query: decodeQuery(f.body); break;
    case MsgType::Execute: decodeExecute(f.body); break;
    case MsgType::Coded: decodeCoded(f.body); break;
    case MsgType::HelloReply: decodeHelloReply(f.body); break;
    case MsgType::Verdict: decodeVerdict(f.body); break;
    case MsgType::RowsBegin: columns = decodeRowsBegin(f.body).columns.size(); break;
    case MsgType::RowsChunk: decodeRowsChunk(f.body, columns); break;
    case MsgType::RowsEnd: decodeRowsEnd(f.body); break;
    case MsgType::ExecResult: decodeExecResult(f.body); break;
    case MsgType::CodedReply: decodeCodedReply(f.body); break;
    case MsgType::Error: decodeError(f.body); break;
    case MsgType::ProtocolError: decodeProtocolError(f.body); break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const char* p = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    FrameReader reader(1u << 20);
    std::size_t columns = 0;
    try {
        while (left > 0) {
            const std::size_t n = left < piece ? left : piece;
            reader.feed(p, qsizetype(n));
            p += n;
            left -= n;
            while (auto f = reader.next()) {
                try {
                    decode(*f, columns);
                } catch (const ProtocolError&) {
                    return 0;
                }
            }
        }
    } catch (const ProtocolError&) {}
    return 0;
}
