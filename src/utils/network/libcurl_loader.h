#pragma once

#include <curl/curl.h>

#include <string>

// libcurl opened at run time instead of at the program's start.
//
// Linked the usual way, libcurl and the two dozen libraries it needs in turn (TLS, Kerberos,
// LDAP, SSH, IDN...) are mapped and relocated before main() runs, which delays the first screen
// by about as much as building that screen does. On Linux the installer therefore does not link
// libcurl: libcurl_loader.cpp defines the curl functions the installer calls, and the first of
// them to run loads the library, from whichever thread calls it. When it cannot be loaded, every
// call fails as libcurl itself reports a failure, and curl_easy_strerror() tells why.
class LibcurlLoader {
public:
    // Opens the library by its file name ("libcurl.so.4") and resolves the functions below. The
    // library stays loaded for the rest of the process.
    explicit LibcurlLoader(const char *file_name);

    LibcurlLoader(const LibcurlLoader &) = delete;
    LibcurlLoader &operator=(const LibcurlLoader &) = delete;

    bool loaded() const { return _error.empty(); }
    // Why the library or one of its functions could not be had; empty when loaded.
    const std::string &error() const { return _error; }

    // The library the installer's curl calls go to, loaded at the first use.
    static const LibcurlLoader &installer_library();

    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_free) free_memory = nullptr;

private:
    std::string _error;
};
