/*
 * Looks up one environment variable, filling the caller's buffer only under MSVC.
 */
#include "core/environment.h"

#include <cstdlib>
#include <cstring>

const char* environmentValue(const char* name, char (&copy)[kEnvironmentValueBytes]) {
#if defined(_MSC_VER)
    // _dupenv_s, not getenv, for no deprecation warning.
    char* value = nullptr;
    size_t length = 0;
    if (_dupenv_s(&value, &length, name) != 0 || value == nullptr) return nullptr;
    // _TRUNCATE cuts a value over 63 characters and still terminates it.
    strncpy_s(copy, value, _TRUNCATE);
    std::free(value);
    return copy;
#else
    (void)copy;
    return std::getenv(name);
#endif
}
