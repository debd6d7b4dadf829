// Handwriting-like delivery signatures for the demo data, in the stored stroke
// encoding: three bytes a point (x 0..143, y 0..125, code), code 3 ending a
// stroke and 0..2 continuing it. A later point never lands on the pixel of an
// earlier stroke's end, since the reader keeps one code per pixel and would
// join the strokes.
#pragma once

#include <QByteArray>
#include <QString>

namespace davu::server {

class DemoRandom;

struct DemoSignature {
    QByteArray blob;
    int points = 0;
};

// A signature of the given name: a capital and a run of joined loops per word,
// sometimes an underline flourish or a dot.
DemoSignature drawDemoSignature(DemoRandom& random, const QString& name);

}  // namespace davu::server
