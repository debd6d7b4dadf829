// The distributor's web catalogue as the item information window sees it: two
// roots (the intranet server and the public one), documents under fixed paths
// built from the item's cleaned supplier code and part number, the safety data
// sheets under the intranet root's "msds/", and the rule by which a HEAD answer
// means "the document exists". Values in, values out; the requests themselves
// are httpclient.h's.
#pragma once

#include <QString>
#include <QStringList>

namespace davu::webcat {

// What the system master says about the catalogue.
struct Settings {
    QString webCatSysFlag;       // "Y": the public catalogue is on
    QString webCatLocalSysFlag;  // "Y": the intranet catalogue is on
    QString intranetServer;      // WebCat_Intranet_Server
    QString serverLanAddress;    // WebCatServerLANAddress
    QString publicServer;        // WebCat_Public_Server
    QString localIPNetworkMask;  // LocalIPNetworkMask
};

struct Roots {
    QString intranet;  // ends in "/" unless empty
    QString publicRoot;
    friend bool operator==(const Roots&, const Roots&) = default;
};

// The two roots for a workstation at `localAddress` (dotted IPv4): on the
// distributor's own network (IsRemoteAddress false) the intranet root is the
// LAN address, even when that is empty.
Roots catalogueRoots(const Settings& s, const QString& localAddress);

// "SUPPLIER/PART/PART.ext" from the cleaned codes; empty when either cleans to
// nothing. `extension` includes its dot.
QString documentPath(const QString& supplier, const QString& part, const QString& extension);

// The addresses to try for a picture (".jpg") or brochure (".pdf"), in order:
// the intranet one when the intranet catalogue is on and its root is set, then
// the public one when the public catalogue is on and its root is set. The first
// that exists is the document's address.
QStringList documentCandidates(const Settings& s, const Roots& roots, const QString& supplier, const QString& part,
                               const QString& extension);

// The safety data sheet's address to try: only when "MSDS Reqd?" is "Y", the
// MSDS code is not empty and the intranet catalogue is on; the code is used as
// stored. Empty: none to try.
QString msdsCandidate(const Settings& s, const Roots& roots, const QString& msdsRequired, const QString& msdsCode);

// A HEAD answer means the document exists when its status line contains
// "HTTP/1.1 200", in any case.
bool documentExists(const QString& statusLine);

}  // namespace davu::webcat
