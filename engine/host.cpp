/*
 * Holds the current host in a pointer that is kept non-null, so Host() needs no check.
 */
#include "host.h"

namespace tessarion {

namespace {
NullHost nullHost;
EngineHost* currentHost = &nullHost;
}  // namespace

void EngineHost::ReportProgress(double) {}

void SetHost(EngineHost* host) { currentHost = host ? host : &nullHost; }

EngineHost& Host() { return *currentHost; }

}  // namespace tessarion
