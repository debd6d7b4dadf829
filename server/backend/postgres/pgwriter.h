// Writes the PostgreSQL text of a translation (server/backend/postgres/pgtranslate.h)
// piece by piece: one blank between pieces, none inside "a.b", "f(x)" and
// "a, b", so that no two tokens run together ("- -" never becomes a comment);
// parameters numbered $1..$n in the order they are written. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace davu::server::pg {

struct Piece {
    std::string text;
    bool param = false;     // text is a parameter as written: numbered when written out
    bool call = false;      // a function's name: its '(' follows without a blank
    std::size_t token = 0;  // a parameter's token: each ? is a parameter of its own
};

class Writer {
public:
    void put(const Piece& piece);
    const std::string& text() const { return text_; }
    // The parameters' names in $-order, a leading ':' taken off.
    const std::vector<std::string>& params() const { return params_; }

private:
    std::string text_, last_;
    bool lastCall_ = false;
    std::vector<std::string> params_;
    std::unordered_map<std::string, std::size_t> numbers_;
};

}  // namespace davu::server::pg
