// Writes the seed corpus of the message and frame targets from what the client
// and the server really send: the hello and sign-on, the start-up queries (SQL
// texts from corpus/sqltokens/), an update batch, the keep-alive and the answers.
// The filter seeds are hand-written text files; this program leaves them alone.
//
//   fuzz_seeds CORPUS_DIR      (writes CORPUS_DIR/messages and CORPUS_DIR/frames)
#include "protocol/messages.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace davu;
using namespace davu::proto;

namespace {

// Reads corpus/sqltokens/NAME.sql and trims the blanks around it. A missing file ends the program
// with status 1, since the query and batch seeds cannot be made without their SQL.
QString readSql(const QDir& corpus, const char* name)
{
    QFile f(corpus.filePath(QStringLiteral("sqltokens/%1.sql").arg(QLatin1String(name))));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Writes one seed file under dir. The program ends with status 1 when the file cannot be opened or
// when fewer bytes are written than were given.
void write(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// A message seed: the decoder's number, a column count and the frame's body.
QByteArray messageSeed(int decoder, std::uint8_t columns, const QByteArray& frame)
{
    QByteArray out;
    // This is the layout the message target reads. data[0] % 15 picks the decoder, so decoder must
    // be 0..14. columns is stored less one because the target adds one back: 4 columns gives the
    // byte 3, and 1 + 3 % 32 = 4. mid(5) drops the five leading bytes of the frame just as the
    // target's bodyOf does, leaving only the body.
    out.append(char(decoder)).append(char(columns - 1)).append(frame.mid(5));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds CORPUS_DIR\n", stderr);
        return 64;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    // mkpath leaves existing folders alone. Its result is not checked, so a folder that cannot be
    // made shows up later as a write failure.
    corpus.mkpath(QStringLiteral("messages"));
    corpus.mkpath(QStringLiteral("frames"));
    const QDir messages(corpus.filePath(QStringLiteral("messages")));
    const QDir frames(corpus.filePath(QStringLiteral("frames")));

    // Every seed comes from the real encoders, so its header and body are what a peer would send.
    // The request ids 1 to 6 belong to one request each, and the replies further down reuse them.
    const QByteArray hello = encode(Hello{kProtocolVersion, QStringLiteral("ZCorpAcct"), QStringLiteral("3.21")});
    const QByteArray signOn = encode(SignOn{QStringLiteral("harborhq"), QStringLiteral("Tide-42")});
    const QByteArray master = encode(Query{1, readSql(corpus, "sy_mastr"), {}});
    const QByteArray user = encode(
        Query{2, readSql(corpus, "sy_users"), {{QStringLiteral("UserName"), Value(QStringLiteral("HARBORHQ"))}}});
    const QByteArray invoices =
        encode(Query{3, readSql(corpus, "invoices"), {{QStringLiteral("HistDate"), Value(QDate(2023, 3, 16))}}});
    // One batch of two statements, each with its named parameters; one of those parameters is a
    // default Value().
    const QByteArray batch = encode(Execute{4,
                                            true,
                                            {{readSql(corpus, "budget_update"),
                                              {{QStringLiteral("p1"), Value(Currency::fromUnits(150005000))},
                                               {QStringLiteral("p2"), Value()},
                                               {QStringLiteral("k1"), Value(QStringLiteral("H100"))}}},
                                             {readSql(corpus, "release_order"),
                                              {{QStringLiteral("p1"), Value(QStringLiteral("N"))},
                                               {QStringLiteral("p2"), Value(QStringLiteral("New Order"))},
                                               {QStringLiteral("k1"), Value(QStringLiteral("500001"))},
                                               {QStringLiteral("k2"), Value(QStringLiteral("N"))}}}}});
    const QByteArray keepAlive = encode(Coded{5, 0, kKeepAlive, {Value(QStringLiteral("KeepAlive"))}});
    const QByteArray getFile = encode(Coded{6, kCodedExpectsReply, kGetFile, {Value(QStringLiteral("logo.png"))}});

    const QByteArray helloReply = encode(HelloReply{kProtocolVersion, QStringLiteral("zelmarcd"), true});
    const QByteArray verdict = encode(Verdict{true, QStringLiteral("Welcome"), QStringLiteral("HARBORHQ")});
    // The answer to query 3 has four columns, which the chunk below fills row by row.
    const QByteArray rowsBegin = encode(RowsBegin{3,
                                                  {{QStringLiteral("Invoice #"), FieldType::String, 8},
                                                   {QStringLiteral("Invoice Date"), FieldType::Date, 0},
                                                   {QStringLiteral("Merch Total"), FieldType::Currency, 0},
                                                   {QStringLiteral("Trx_Type"), FieldType::String, 2}}});
    // Two rows of the four RowsBegin columns, so there are eight values in row order; its seed is
    // given 4 columns to match.
    const QByteArray rowsChunk = encode(
        RowsChunk{3,
                  2,
                  {Value(QStringLiteral("A100231")), Value(QDate(2024, 1, 9)), Value(Currency::fromUnits(1234500)),
                   Value(QStringLiteral("IN")), Value(QStringLiteral("A100232")), Value(),
                   Value(Currency::fromUnits(-99)), Value(QStringLiteral("CM"))}});
    // One row of six values, each of a different kind (integer, double, bool, UTC date-time,
    // bytes, default), so its seed is given 6 columns.
    const QByteArray mixedChunk = encode(RowsChunk{
        7,
        1,
        {Value(std::int64_t(-42)), Value(2.5), Value(true), Value(QDateTime(QDate(2024, 3, 15), QTime(8, 0), Qt::UTC)),
         Value(QByteArray("\x89PNG\r\n", 6)), Value()}});
    const QByteArray rowsEnd = encode(RowsEnd{3, 2});
    // Two entries, as many as the batch with id 4 has statements.
    const QByteArray execResult = encode(ExecResult{4, {1, 1}});
    const QByteArray codedReply =
        encode(CodedReply{6, {Value(QByteArray(16, '\x7f')), Value(QStringLiteral("logo.png"))}});
    const QByteArray error = encode(ErrorMsg{4, QStringLiteral("no row changed: UPDATE AR_CUSTS")});
    const QByteArray protocolError =
        encode(ProtocolErrorMsg{QStringLiteral("frame of 99999999 bytes exceeds the maximum")});

    // Each entry holds a reference to one of the encoded frames above. Those frames live until
    // main returns, so no frame is copied into the table.
    const struct {
        const char* name;
        int decoder;
        std::uint8_t columns;
        const QByteArray& frame;
    } seeds[] = {
        {"hello", 0, 1, hello},
        {"signon", 1, 1, signOn},
        {"query_master", 2, 1, master},
        {"query_user", 2, 1, user},
        {"query_invoices", 2, 1, invoices},
        {"execute_budget", 3, 1, batch},
        {"coded_keepalive", 4, 1, keepAlive},
        {"coded_getfile", 4, 1, getFile},
        {"helloreply", 5, 1, helloReply},
        {"verdict", 6, 1, verdict},
        {"rowsbegin", 7, 1, rowsBegin},
        {"rowschunk", 8, 4, rowsChunk},
        {"rowschunk_types", 8, 6, mixedChunk},
        {"rowsend", 9, 1, rowsEnd},
        {"execresult", 10, 1, execResult},
        {"codedreply", 11, 1, codedReply},
        {"error", 12, 1, error},
        {"protocolerror", 13, 1, protocolError},
        {"peekid", 14, 1, rowsEnd},
    };
    // Each entry becomes one file in messages/, named after the entry. The peekid seed reuses the
    // RowsEnd frame with decoder 14, which makes the target call peekRequestId on its body.
    for (const auto& s : seeds)
        write(messages, QString::fromLatin1(s.name), messageSeed(s.decoder, s.columns, s.frame));

    // Frame streams: the first byte sets the size of the pieces they arrive in.
    write(frames, QStringLiteral("client_startup"),
          QByteArray(1, char(6)) + hello + master + signOn + user + invoices + keepAlive);
    // Unlike the message seeds, the frame streams hold whole frames, headers included, one after
    // another in the order they would travel.
    write(frames, QStringLiteral("client_update"), QByteArray(1, char(63)) + batch + getFile);
    // The same rows chunk appears twice, so the stream holds more than one chunk between RowsBegin
    // and RowsEnd.
    write(frames, QStringLiteral("server_rows"),
          QByteArray(1, char(0)) + helloReply + verdict + rowsBegin + rowsChunk + rowsChunk + rowsEnd);
    write(frames, QStringLiteral("server_answers"),
          QByteArray(1, char(17)) + execResult + codedReply + error + protocolError);
    return 0;
}
