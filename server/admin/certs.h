// Making the demo certificates: a CA of our own and a server certificate it signs
// for DNS "localhost" and IP 127.0.0.1, so that the demo and the tests run TLS
// with real verification. The CA's private key is discarded once it has signed;
// a new set is made with a new CA.
#pragma once

#include <QString>

namespace davu::server {

// Writes ca.pem, server.pem and server.key (mode 0600) into `dir`, creating it
// when missing. Throws davu::Error naming the step that failed.
void writeDemoCertificates(const QString& dir);

}  // namespace davu::server
