// The company heading of the documents: a name and five information lines made
// from either the company's address in the system master or the address of the
// user's warehouse. Pure; the report module (reports/trmar.h) picks the source
// and writes the lines into the template's labels.
#pragma once

#include <QString>
#include <array>

namespace davu::reports {

struct HeadingAddress {
    QString name, address1, address2, city, state, zip, telephone, fax;
};

struct CompanyHeading {
    QString name;
    std::array<QString, 5> lines;
};

// City + ", " + state + "  " + zip, whatever of them is empty.
QString cityLine(const QString& city, const QString& state, const QString& zip);

// Without a second address line: address 1, city line, telephone, fax, empty.
// With one: address 1, address 2, city line, telephone, fax. Values print as
// they are, without captions.
CompanyHeading makeHeading(const HeadingAddress& a);

}  // namespace davu::reports
