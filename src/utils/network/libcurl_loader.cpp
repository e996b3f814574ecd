// The header's macros would otherwise rename the two variadic functions defined here.
#define CURL_DISABLE_TYPECHECK

#include "utils/network/libcurl_loader.h"

#include <cstdarg>
#include <dlfcn.h>

namespace {

template <typename Function>
void resolve(void *library, const char *name, Function &function, std::string &error)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && error.empty())
        error = std::string(name) + " is missing from libcurl";
}

const LibcurlLoader &library()
{
    return LibcurlLoader::installer_library();
}

// curl_url_get()'s first parameter became const in later libcurl versions: taken from the
// header's own declaration.
template <typename Function> struct FirstParameter;
template <typename Result, typename First, typename... Rest> struct FirstParameter<Result (*)(First, Rest...)> {
    using Type = First;
};
using UrlOfGet = FirstParameter<decltype(&::curl_url_get)>::Type;

} // namespace

LibcurlLoader::LibcurlLoader(const char *file_name)
{
    void *handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        _error = reason ? reason : std::string(file_name) + " could not be loaded";
        return;
    }
    resolve(handle, "curl_global_init", global_init, _error);
    resolve(handle, "curl_version_info", version_info, _error);
    resolve(handle, "curl_easy_init", easy_init, _error);
    resolve(handle, "curl_easy_cleanup", easy_cleanup, _error);
    resolve(handle, "curl_easy_setopt", easy_setopt, _error);
    resolve(handle, "curl_easy_getinfo", easy_getinfo, _error);
    resolve(handle, "curl_easy_pause", easy_pause, _error);
    resolve(handle, "curl_easy_strerror", easy_strerror, _error);
    resolve(handle, "curl_multi_init", multi_init, _error);
    resolve(handle, "curl_multi_cleanup", multi_cleanup, _error);
    resolve(handle, "curl_multi_add_handle", multi_add_handle, _error);
    resolve(handle, "curl_multi_remove_handle", multi_remove_handle, _error);
    resolve(handle, "curl_multi_perform", multi_perform, _error);
    resolve(handle, "curl_multi_poll", multi_poll, _error);
    resolve(handle, "curl_multi_info_read", multi_info_read, _error);
    resolve(handle, "curl_multi_strerror", multi_strerror, _error);
    resolve(handle, "curl_url", url, _error);
    resolve(handle, "curl_url_cleanup", url_cleanup, _error);
    resolve(handle, "curl_url_set", url_set, _error);
    resolve(handle, "curl_url_get", url_get, _error);
    resolve(handle, "curl_free", free_memory, _error);
}

const LibcurlLoader &LibcurlLoader::installer_library()
{
    // Loaded once, by the first thread that gets here; never unloaded, so a worker thread still
    // running while the process ends keeps its functions.
    static const LibcurlLoader *const loader = new LibcurlLoader("libcurl.so.4");
    return *loader;
}

// The curl functions the installer calls. Until the library is loaded nothing else can have a
// handle, so the functions that take one need no check of their own; those that create one, or
// start libcurl, report the failure as libcurl would.

extern "C" {

CURLcode curl_global_init(long flags)
{
    return library().loaded() ? library().global_init(flags) : CURLE_FAILED_INIT;
}

curl_version_info_data *curl_version_info(CURLversion version)
{
    static curl_version_info_data unknown{};
    return library().loaded() ? library().version_info(version) : &unknown;
}

const char *curl_easy_strerror(CURLcode code)
{
    return library().loaded() ? library().easy_strerror(code) : library().error().c_str();
}

const char *curl_multi_strerror(CURLMcode code)
{
    return library().loaded() ? library().multi_strerror(code) : library().error().c_str();
}

CURL *curl_easy_init()
{
    return library().loaded() ? library().easy_init() : nullptr;
}

CURLM *curl_multi_init()
{
    return library().loaded() ? library().multi_init() : nullptr;
}

void curl_easy_cleanup(CURL *handle)
{
    library().easy_cleanup(handle);
}

CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...)
{
    // The one value's type follows from the option's number, as libcurl reads it.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = library().easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = library().easy_setopt(handle, option, va_arg(arguments, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        result = library().easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = library().easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = library().easy_setopt(handle, option, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL *handle, CURLINFO info, ...)
{
    // Every kind of information is written through one pointer.
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = library().easy_getinfo(handle, info, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_pause(CURL *handle, int bitmask)
{
    return library().easy_pause(handle, bitmask);
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    return library().multi_cleanup(multi);
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *handle)
{
    return library().multi_add_handle(multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *handle)
{
    return library().multi_remove_handle(multi, handle);
}

CURLMcode curl_multi_perform(CURLM *multi, int *running_handles)
{
    return library().multi_perform(multi, running_handles);
}

CURLMcode curl_multi_poll(CURLM *multi, curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms,
                          int *ret)
{
    return library().multi_poll(multi, extra_fds, extra_nfds, timeout_ms, ret);
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *msgs_in_queue)
{
    return library().multi_info_read(multi, msgs_in_queue);
}

CURLU *curl_url()
{
    return library().loaded() ? library().url() : nullptr;
}

void curl_url_cleanup(CURLU *url)
{
    library().url_cleanup(url);
}

CURLUcode curl_url_set(CURLU *url, CURLUPart what, const char *part, unsigned int flags)
{
    return library().url_set(url, what, part, flags);
}

CURLUcode curl_url_get(UrlOfGet url, CURLUPart what, char **part,
                       unsigned int flags)
{
    return library().url_get(url, what, part, flags);
}

void curl_free(void *pointer)
{
    library().free_memory(pointer);
}

} // extern "C"
