#pragma once
// --list-devices: the capture devices the host's audio system offers, by the names --input=device:NAME takes.

#include <cstdio>

#include "listen/listen_settings.hpp"

namespace listening {

int listDevices(const ListenSettings& settings, std::FILE* out, std::FILE* err);

}  // namespace listening
