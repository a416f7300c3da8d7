// Location prefixes for the platform layer's own log lines: the function name
// and the current source line, e.g. L"[AudioBackendSDL::CreateStream():87]: ".
#pragma once

#define PLATFORM_STRINGIFY_(x) #x
#define PLATFORM_STRINGIFY(x) PLATFORM_STRINGIFY_(x)
#define PLATFORM_LOCATION(function) L"[" function "():" PLATFORM_STRINGIFY(__LINE__) "]: "
