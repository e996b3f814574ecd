#pragma once

// A small runner for the native Windows test program, which is built without Qt: each case is a
// function; a failed check ends its case with the place, the expression and the values; the last
// line of the report reads "N passed, M failed".

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "utils/wide_text.h"

class CheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 for the report.
inline std::string describe(const std::wstring &value) { return '"' + to_utf8(value) + '"'; }
inline std::string describe(const std::string &value) { return '"' + value + '"'; }
template <typename Value>
std::string describe(const Value &value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

[[noreturn]] void fail_check(const char *file, int line, const std::string &what);

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fail_check(__FILE__, __LINE__, #condition);                                                      \
    } while (false)

#define CHECK_EQUAL(actual, expected)                                                                        \
    do {                                                                                                     \
        const auto &actual_value_ = (actual);                                                                \
        const auto &expected_value_ = (expected);                                                            \
        if (!(actual_value_ == expected_value_))                                                             \
            fail_check(__FILE__, __LINE__,                                                                   \
                       std::string(#actual) + " is " + describe(actual_value_) + ", expected " +             \
                           describe(expected_value_));                                                       \
    } while (false)

// Runs `statement`, which must throw Win32BackendError carrying `expected_code`.
#define CHECK_BACKEND_ERROR(statement, expected_code)                                                        \
    do {                                                                                                     \
        bool thrown_ = false;                                                                                \
        try {                                                                                                \
            statement;                                                                                       \
        } catch (const Win32BackendError &error_) {                                                          \
            thrown_ = true;                                                                                  \
            CHECK_EQUAL(error_.code(), static_cast<unsigned long>(expected_code));                           \
        }                                                                                                    \
        if (!thrown_)                                                                                        \
            fail_check(__FILE__, __LINE__, std::string(#statement) + " did not fail");                       \
    } while (false)

class TestRun {
public:
    // Runs one case and reports it; any exception fails it.
    void run(const std::string &name, const std::function<void()> &body);
    // Prints the closing line and gives the exit status: 0 only when nothing failed.
    int finish() const;

private:
    int _passed = 0;
    int _failed = 0;
};
