/*
 * Builds the company heading from one address: the name is copied as is, and the five lines close
 * up over an empty second address line, leaving only the last one blank.
 */
#include "reports/heading.h"

namespace davu::reports {

QString cityLine(const QString& city, const QString& state, const QString& zip)
{
    return city + u", "_qs + state + u"  "_qs + zip;
}

CompanyHeading makeHeading(const HeadingAddress& a)
{
    CompanyHeading h;
    h.name = a.name;
    const QString city = cityLine(a.city, a.state, a.zip);
    if (a.address2.isEmpty())
        h.lines = {a.address1, city, a.telephone, a.fax, QString()};
    else
        h.lines = {a.address1, a.address2, city, a.telephone, a.fax};
    return h;
}

}  // namespace davu::reports
