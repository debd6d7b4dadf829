// Every message type and coded-message number of the Davu wire protocol, grouped
// by direction. The byte layout of each message is in protocol/messages.h and
// docs/protocol.md.
#pragma once

#include <cstdint>

namespace davu::proto {

constexpr std::uint16_t kProtocolVersion = 1;
constexpr std::uint32_t kDefaultMaxFrame = 64u * 1024u * 1024u;

enum class MsgType : std::uint8_t {
    // client -> server
    Hello = 0x01,    // protocol version, application name and version
    SignOn = 0x02,   // user, password
    Query = 0x10,    // id, SQL text, named parameters -> RowsBegin/RowsChunk*/RowsEnd or Error
    Execute = 0x11,  // id, statements run as one transaction -> ExecResult or Error
    Coded = 0x20,    // id, flags, code, parameters -> CodedReply or Error (unless one-way)

    // server -> client
    HelloReply = 0x81,    // protocol version, server name, whether sign-on is required
    Verdict = 0x82,       // sign-on accepted or refused, message, user name
    RowsBegin = 0x90,     // id, declared columns
    RowsChunk = 0x91,     // id, a batch of rows
    RowsEnd = 0x92,       // id, total row count
    ExecResult = 0x93,    // id, rows changed per statement
    CodedReply = 0x94,    // id, reply parameters
    Error = 0x9F,         // id (0: not tied to a request), error text
    ProtocolError = 0xFF  // text; the sender closes the connection after it
};

// Coded-message numbers.
enum CodedMessage : std::int32_t {
    kKeepAlive = 8000,        // one-way, text "KeepAlive"
    kRelayMail = 8001,        // relayed mail with attachments
    kGetFile = 8005,          // a file from the server's files folder
    kServerDirectory = 9399,  // site code -> host, port (directory mode only)
};

// Flags of a Coded message.
constexpr std::uint8_t kCodedExpectsReply = 0x01;

}  // namespace davu::proto
