// Exceptions that name what failed. Routines do not catch errors from queries or
// the connection; they rise to the caller that owns the user action.
#pragma once

#include <QString>
#include <stdexcept>

namespace davu {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

// A value could not be converted or a field does not exist.
class DataError : public Error {
    using Error::Error;
};
// A local-table filter expression could not be parsed or evaluated.
class FilterError : public Error {
    using Error::Error;
};
// The server answered a request with an error (SQL error, refusal).
class ServerError : public Error {
    using Error::Error;
};
// The connection failed, was lost, or a wait timed out.
class ConnectionError : public Error {
    using Error::Error;
};
// A request was sent but its answer never came (the wait timed out or the
// connection was lost meanwhile): the server may or may not have carried it out.
class OutcomeUnknownError : public ConnectionError {
    using ConnectionError::ConnectionError;
};
// The peer broke the wire protocol.
class ProtocolError : public Error {
    using Error::Error;
};

}  // namespace davu

namespace davu {
// An update found no row to change: the record was removed or its key changed on
// the server since it was read.
class RecordGoneError : public ServerError {
    using ServerError::ServerError;
};
}  // namespace davu
