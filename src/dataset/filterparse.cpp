// Reading filter expressions: the tokenizer and a recursive-descent parser that
// resolves field names and decides, per comparison, how both sides are read.
#include "dataset/filter.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <limits>

namespace davu {

using detail::CellKind;
using detail::kMsPerDay;
using detail::kUnixEpochJulianDay;

namespace {

// The tokenizer always ends the list with exactly one End token, so the parser can peek without
// bounds checks.
enum class Tok { End, Name, QuotedName, Number, Text, Op, LParen, RParen };

struct Token {
    Tok kind = Tok::End;
    QString text;  // name, number, text constant (unquoted) or operator
    // Zero-based index into the expression; every message adds 1 to it.
    qsizetype pos = 0;
};

[[noreturn]] void fail(const QString& message) { throw FilterError(message); }

// Used only in error messages: text and operators are shown in single quotes and quoted field
// names in double quotes, as they were written.
QString show(const Token& t)
{
    switch (t.kind) {
    case Tok::End: return QStringLiteral("the end of the expression");
    case Tok::Text: return u'\'' + t.text + u'\'';
    case Tok::QuotedName: return u'"' + t.text + u'"';
    default: return u'\'' + t.text + u'\'';
    }
}

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$'; }

// Leading and trailing blanks are skipped. The End token's pos is the expression's length, which
// is what "nothing follows" messages report.
std::vector<Token> tokenize(QStringView s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        while (i < n && s[i].isSpace())
            ++i;
        Token t;
        t.pos = i;
        if (i >= n) {
            out.push_back(t);
            return out;
        }
        const QChar c = s[i];
        // A sign starts a number only when a digit, or a dot and then a digit, follows: "x>-4.5"
        // reads as x, >, -4.5. A sign followed by a blank, as in "- 4", fails as an unexpected
        // character.
        const bool signedNumber = (c == u'-' || c == u'+') && i + 1 < n
                                  && (s[i + 1].isDigit() || (s[i + 1] == u'.' && i + 2 < n && s[i + 2].isDigit()));
        if (c.isDigit() || signedNumber || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i + 1;
            bool dot = c == u'.';
            // Only one dot is taken in a number; a second one ends it. "1.2.3" reads as 1.2 and
            // then .3, which the parser rejects.
            while (j < n && (s[j].isDigit() || (s[j] == u'.' && !dot))) {
                dot = dot || s[j] == u'.';
                ++j;
            }
            // A name character right after the digits makes it an error rather than two tokens:
            // "12ab" reports "'12a' is not a number", including the first bad character.
            if (j < n && isNameChar(s[j]))
                fail(QStringLiteral("'%1' is not a number").arg(s.mid(i, j - i + 1).toString()));
            t.kind = Tok::Number;
            t.text = s.mid(i, j - i).toString();
            i = j;
        } else if (isNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            t.kind = Tok::Name;
            t.text = s.mid(i, j - i).toString();
            i = j;
        } else if (c == u'\'') {
            // Inside single quotes, two quotes stand for one: 'it''s' gives it's. A missing
            // closing quote reports the 1-based position of the opening one.
            QString text;
            qsizetype j = i + 1;
            while (true) {
                if (j >= n)
                    fail(QStringLiteral("Unterminated text constant starting at position %1").arg(i + 1));
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s[j++];
            }
            t.kind = Tok::Text;
            t.text = text;
            i = j + 1;
        } else if (c == u'"' || c == u'[') {
            // A quoted name has no escapes: the first closing '"' or ']' ends it. A name of blanks
            // fails here; other surrounding blanks are kept and trimmed later by fieldOf.
            const QChar close = c == u'"' ? u'"' : u']';
            const qsizetype j = s.indexOf(close, i + 1);
            if (j < 0)
                fail(QStringLiteral("Unterminated field name starting at position %1").arg(i + 1));
            t.kind = Tok::QuotedName;
            t.text = s.mid(i + 1, j - i - 1).toString();
            if (t.text.trimmed().isEmpty())
                fail(QStringLiteral("Empty field name at position %1").arg(i + 1));
            i = j + 1;
        } else if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            t.text = c;
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            qsizetype j = i + 1;
            // Only <>, <= and >= are read as two characters; "=<" reads as '=' followed by '<',
            // and '!' fails as an unexpected character.
            if (j < n && ((c == u'<' && (s[j] == u'>' || s[j] == u'=')) || (c == u'>' && s[j] == u'=')))
                ++j;
            t.kind = Tok::Op;
            t.text = s.mid(i, j - i).toString();
            i = j;
        } else {
            fail(QStringLiteral("Unexpected character '%1' at position %2").arg(c).arg(i + 1));
        }
        out.push_back(t);
    }
}

// Matches only bare names, ignoring case; a quoted "and" is a field name, not a keyword.
bool isKeyword(const Token& t, const char* word)
{
    return t.kind == Tok::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// These words can never be bare field names; a field so named must be written in quotes or
// brackets.
bool isAnyKeyword(const Token& t)
{
    for (const char* w : {"and", "or", "not", "is", "null"})
        if (isKeyword(t, w))
            return true;
    return false;
}

// What an operand is before the comparison decides how both sides are read.
enum class Sort { Exact, Real, Time, Text, Bytes };


}  // namespace

// Precedence from loosest to tightest is or, and, not, then a parenthesized group or a single
// comparison. Each parse method returns the index of the node it added.
class FilterParser {
public:
    FilterParser(QStringView text, const std::vector<FieldDef>& fields, const FilterOptions& options)
        : toks_(tokenize(text)), fields_(fields), options_(options)
    {}

    // An expression with only End gives root_ -1, the empty filter. After parsing, used_ is sorted
    // and its duplicates removed, since a field gets pushed each time it is mentioned.
    Filter run()
    {
        Filter f;
        out_ = &f;
        if (toks_.front().kind == Tok::End)
            return f;
        f.root_ = parseOr();
        const Token& t = peek();
        if (t.kind == Tok::RParen)
            fail(QStringLiteral("Unbalanced parentheses: ')' at position %1 has no matching '('").arg(t.pos + 1));
        if (t.kind != Tok::End)
            fail(QStringLiteral("Unexpected %1 at position %2 after a complete condition").arg(show(t)).arg(t.pos + 1));
        std::sort(f.used_.begin(), f.used_.end());
        f.used_.erase(std::unique(f.used_.begin(), f.used_.end()), f.used_.end());
        return f;
    }

private:
    const Token& peek() const { return toks_[at_]; }
    // take never moves past the final End token, so calls at the end keep returning End instead of
    // reading past the vector.
    const Token& take() { return toks_[at_ < toks_.size() - 1 ? at_++ : at_]; }

    // Evaluation recurses through the tree, so its depth is bounded: a pasted or
    // generated expression fails with a message instead of exhausting the stack.
    static constexpr int kMaxDepth = 500;

    // Children are always added before their parent, so depth_ already holds their depths. A leaf
    // has depth 1 and an And, Or or Not has 1 plus its deeper child: "not not a=1" gives depths 1,
    // 2, 3.
    int add(Filter::Node n)
    {
        int depth = 1;
        if (n.kind == Filter::Kind::And || n.kind == Filter::Kind::Or || n.kind == Filter::Kind::Not) {
            depth += depth_[std::size_t(n.a)];
            if (n.b >= 0)
                depth = std::max(depth, 1 + depth_[std::size_t(n.b)]);
        }
        if (depth > kMaxDepth)
            fail(QStringLiteral("The expression is nested too deeply (more than %1 levels)").arg(kMaxDepth));
        depth_.push_back(depth);
        out_->nodes_.push_back(std::move(n));
        return int(out_->nodes_.size() - 1);
    }

    // Guards the parser's own recursion through parentheses and "not".
    struct Nesting {
        explicit Nesting(int& level) : level_(level)
        {
            if (++level_ > kMaxDepth)
                fail(QStringLiteral("The expression is nested too deeply (more than %1 levels)").arg(kMaxDepth));
        }
        ~Nesting() { --level_; }
        int& level_;
    };

    // Builds left-associative chains: "a=1 or b=2 or c=3" becomes Or(Or(a=1, b=2), c=3), which
    // add() counts as depth 3.
    int parseOr()
    {
        int left = parseAnd();
        while (isKeyword(peek(), "or")) {
            take();
            Filter::Node n;
            n.kind = Filter::Kind::Or;
            n.a = left;
            n.b = parseAnd();
            left = add(n);
        }
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (isKeyword(peek(), "and")) {
            take();
            Filter::Node n;
            n.kind = Filter::Kind::And;
            n.a = left;
            n.b = parseNot();
            left = add(n);
        }
        return left;
    }

    // "not" binds tighter than "and": "not a=1 and b=2" becomes And(Not(a=1), b=2). The guard
    // counts each nested "not".
    int parseNot()
    {
        const Nesting guard(nesting_);
        if (isKeyword(peek(), "not")) {
            take();
            Filter::Node n;
            n.kind = Filter::Kind::Not;
            n.a = parseNot();
            return add(n);
        }
        return parsePrimary();
    }

    // A group returns the inner node unchanged; a '(' without a matching ')' reports the position
    // of the '('.
    int parsePrimary()
    {
        const Token& t = peek();
        if (t.kind == Tok::LParen) {
            const Nesting guard(nesting_);
            take();
            const int inner = parseOr();
            const Token& close = peek();
            if (close.kind != Tok::RParen)
                fail(QStringLiteral("Unbalanced parentheses: missing ')' for the '(' at position %1").arg(t.pos + 1));
            take();
            return inner;
        }
        return parseComparison();
    }

    struct Side {
        Filter::Operand op;
        Sort sort = Sort::Exact;
        QString what;      // for messages
        QString constant;  // text constants as written
    };

    // `after` is the operator before a right-hand operand; null for a left one.
    Side parseOperand(const Token* after)
    {
        const Token& t = peek();
        Side s;
        switch (t.kind) {
        case Tok::Name:
            // A bare keyword is not taken as a field: it goes to the error messages below.
            if (isAnyKeyword(t))
                break;
            [[fallthrough]];
        case Tok::QuotedName: {
            // An unknown field fails here before the token is consumed; the message names the
            // trimmed name.
            const int f = fieldOf(t.text);
            take();
            s.op.field = f;
            out_->used_.push_back(f);
            const FieldDef& def = fields_[std::size_t(f)];
            // Int, Flag and Money fields compare exactly, Real fields as doubles, Day and Stamp
            // fields as times; binary fields are kept only so that resolve can refuse them.
            switch (detail::cellKindOf(def.type)) {
            case CellKind::Int:
            case CellKind::Flag:
            case CellKind::Money:
                s.sort = Sort::Exact;
                s.what = QStringLiteral("number field '%1'").arg(def.name);
                break;
            case CellKind::Real:
                s.sort = Sort::Real;
                s.what = QStringLiteral("number field '%1'").arg(def.name);
                break;
            case CellKind::Day:
            case CellKind::Stamp:
                s.sort = Sort::Time;
                s.what = QStringLiteral("date field '%1'").arg(def.name);
                break;
            case CellKind::Text:
                s.sort = Sort::Text;
                s.what = QStringLiteral("text field '%1'").arg(def.name);
                break;
            case CellKind::Bytes:
                s.sort = Sort::Bytes;
                s.what = QStringLiteral("binary field '%1'").arg(def.name);
                break;
            }
            return s;
        }
        case Tok::Number: {
            take();
            s.what = QStringLiteral("the number %1").arg(t.text);
            readNumber(t.text, s);
            return s;
        }
        case Tok::Text:
            take();
            s.sort = Sort::Text;
            s.constant = t.text;
            s.op.text = t.text.toStdString();
            s.what = QStringLiteral("the text '%1'").arg(t.text);
            return s;
        default: break;
        }
        // A left-hand failure means no comparison began; a right-hand one names the operator left
        // without an operand.
        if (!after)
            fail(QStringLiteral("Expected a comparison, found %1").arg(show(t)));
        if (t.kind == Tok::End)
            fail(QStringLiteral("Incomplete comparison: nothing follows %1").arg(show(*after)));
        fail(QStringLiteral("Expected a field name or a constant after %1, found %2 at position %3")
                 .arg(show(*after), show(t))
                 .arg(t.pos + 1));
    }

    // Exact when the number has at most four decimals, Currency::parse accepts it and |d| is below
    // 9.0e14: "2.5" is Exact, "0.12345" is Real. op.real is filled in both cases, because an Exact
    // constant compared with a Real field is read as a double.
    static void readNumber(const QString& text, Side& s)
    {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("'%1' is not a number").arg(text));
        const qsizetype dot = text.indexOf(u'.');
        const qsizetype decimals = dot < 0 ? 0 : text.size() - dot - 1;
        const auto exact = Currency::parse(text);
        if (decimals <= 4 && exact && std::abs(d) < 9.0e14) {
            s.sort = Sort::Exact;
            s.op.num = exact->units();
        } else {
            s.sort = Sort::Real;
        }
        s.op.real = d;
    }

    // Trimmed and compared without case; if two fields differ only in case, the first one wins.
    int fieldOf(const QString& name)
    {
        const QString trimmed = name.trimmed();
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(trimmed, Qt::CaseInsensitive) == 0)
                return int(i);
        fail(QStringLiteral("Unknown field '%1'").arg(trimmed));
    }

    // Only a field can be tested for null; "'x' is null" fails. The message says 'is null' even
    // when the test came from "<> null".
    int nullTest(const Side& s, bool negated, const Token& at)
    {
        if (s.op.field < 0)
            fail(QStringLiteral("'is null' at position %1 needs a field, not %2").arg(at.pos + 1).arg(s.what));
        Filter::Node n;
        n.kind = negated ? Filter::Kind::NotNull : Filter::Kind::IsNull;
        n.a = s.op.field;
        return add(n);
    }

    int parseComparison()
    {
        Side left = parseOperand(nullptr);
        const Token opTok = peek();
        if (isKeyword(opTok, "is")) {
            take();
            bool negated = false;
            if (isKeyword(peek(), "not")) {
                take();
                negated = true;
            }
            if (!isKeyword(peek(), "null"))
                fail(QStringLiteral("Expected 'null' after 'is' at position %1, found %2")
                         .arg(opTok.pos + 1)
                         .arg(show(peek())));
            take();
            return nullTest(left, negated, opTok);
        }
        if (opTok.kind != Tok::Op) {
            if (opTok.kind == Tok::End)
                fail(QStringLiteral("Incomplete comparison: %1 is not compared with anything").arg(left.what));
            fail(QStringLiteral("Expected a comparison operator after %1, found %2 at position %3")
                     .arg(left.what, show(opTok))
                     .arg(opTok.pos + 1));
        }
        take();
        // "= null" and "<> null" become null tests, not comparisons. With any other operator,
        // "null" goes on to parseOperand, which rejects it as a keyword.
        if (isKeyword(peek(), "null") && (opTok.text == u"=" || opTok.text == u"<>")) {
            take();
            return nullTest(left, opTok.text == u"<>", opTok);
        }
        Side right = parseOperand(&opTok);
        Filter::Node n;
        n.kind = Filter::Kind::Compare;
        const QString& o = opTok.text;
        n.op = o == u"="    ? Filter::Op::Eq
               : o == u"<>" ? Filter::Op::Ne
               : o == u"<"  ? Filter::Op::Lt
               : o == u">"  ? Filter::Op::Gt
               : o == u"<=" ? Filter::Op::Le
                            : Filter::Op::Ge;
        // resolve can rewrite a date text constant into a time, so it must run before the operands
        // are moved into the node.
        n.domain = resolve(left, right);
        n.left = std::move(left.op);
        n.right = std::move(right.op);
        return add(n);
    }

    // Two numbers compare exactly only when both sides are Exact; one Real side makes both
    // doubles. Text against text, and time against time, compare as themselves. A date field
    // against a text constant parses the constant as a date, but a date field against a text field
    // fails, and so does a number against text.
    Filter::Domain resolve(Side& l, Side& r)
    {
        for (const Side* s : {&l, &r})
            if (s->sort == Sort::Bytes)
                fail(QStringLiteral("Cannot compare %1: binary data can only be tested with 'is null'").arg(s->what));
        const auto numeric = [](Sort s) { return s == Sort::Exact || s == Sort::Real; };
        if (numeric(l.sort) && numeric(r.sort)) {
            if (l.sort == Sort::Exact && r.sort == Sort::Exact)
                return Filter::Domain::Exact;
            return Filter::Domain::Real;
        }
        if (l.sort == Sort::Text && r.sort == Sort::Text)
            return Filter::Domain::Text;
        if (l.sort == Sort::Time && r.sort == Sort::Time)
            return Filter::Domain::Time;
        if (l.sort == Sort::Time && r.sort == Sort::Text && r.op.field < 0) {
            readDate(r, l);
            return Filter::Domain::Time;
        }
        if (r.sort == Sort::Time && l.sort == Sort::Text && l.op.field < 0) {
            readDate(l, r);
            return Filter::Domain::Time;
        }
        fail(QStringLiteral("Cannot compare %1 with %2").arg(l.what, r.what));
    }

    // Tries the table's short date format, then yyyy-MM-dd, then an ISO date-time whose clock time
    // is read as UTC. With M/d/yyyy, '1/2/1970' gives Julian day 2440589 and 86,400,000 ms. The
    // text is cleared because the Time domain reads only num.
    void readDate(Side& constant, const Side& field)
    {
        const QString text = constant.constant.trimmed();
        QDate d = QDate::fromString(text, options_.dateFormat);
        if (!d.isValid())
            d = QDate::fromString(text, Qt::ISODate);
        std::int64_t ms = 0;
        if (d.isValid()) {
            ms = (d.toJulianDay() - kUnixEpochJulianDay) * kMsPerDay;
        } else {
            QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
            if (!dt.isValid())
                fail(QStringLiteral("'%1' is not a valid date for %2 (write dates as %3 or yyyy-MM-dd)")
                         .arg(constant.constant, field.what, options_.dateFormat));
            dt.setTimeZone(QTimeZone::utc());
            ms = dt.toMSecsSinceEpoch();
        }
        constant.sort = Sort::Time;
        constant.op.num = ms;
        constant.op.text.clear();
    }

    std::vector<Token> toks_;
    std::size_t at_ = 0;
    const std::vector<FieldDef>& fields_;
    const FilterOptions& options_;
    Filter* out_ = nullptr;
    // Parallel to the filter's nodes_: one depth per node index.
    std::vector<int> depth_;  // per node, as added
    // Current count of open parentheses and "not" levels, kept up by Nesting.
    int nesting_ = 0;
};

// The compiled filter refers to fields by index, so it fits only tables whose fields come in the
// same order as the list given here.
Filter Filter::compile(QStringView expression, const std::vector<FieldDef>& fields, const FilterOptions& options)
{
    return FilterParser(expression, fields, options).run();
}

}  // namespace davu
