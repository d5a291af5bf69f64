// A host name or dotted IPv4 text to the dotted text of its first IPv4
// address.
#pragma once

#include <string>

#include "platform/Window.h"

// Looks strHost up exactly as given (not trimmed). Gives the empty string
// when nothing is found; the one alert, on a failed start-up of the sockets
// layer, is owned by hOwner.
std::string ResolveHostText(std::string strHost, plat::HWND hOwner);
