#include "server/backend/postgres/pgwriter.h"

namespace davu::server::pg {

void Writer::put(const Piece& piece)
{
    std::string text = piece.text;
    if (piece.param) {
        // The same name twice, or one parameter written twice (an argument of
        // min or max), keeps its number.
        const std::string key = text == "?" ? "?" + std::to_string(piece.token) : text;
        const auto it = numbers_.find(key);
        std::size_t number = 0;
        if (it != numbers_.end()) {
            number = it->second;
        } else {
            params_.push_back(text[0] == ':' ? text.substr(1) : text);
            number = params_.size();
            numbers_.emplace(key, number);
        }
        text = "$" + std::to_string(number);
    }
    const bool glue = text_.empty() || (lastCall_ && text == "(") || last_ == "(" || last_ == "." || text == ")"
                      || text == "," || text == ".";
    if (!glue)
        text_ += ' ';
    text_ += text;
    last_ = text;
    lastCall_ = piece.call;
}

}  // namespace davu::server::pg
