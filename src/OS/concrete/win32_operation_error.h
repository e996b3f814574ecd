#pragma once

#include <stdexcept>
#include <string>

// A failed Windows operation, free of Qt like the operations themselves. what() is the Russian
// reason for the player (UTF-8); detail() is what goes to the log: the call that failed and its
// Win32 error code, or the file-system error.
class Win32OperationError : public std::runtime_error {
public:
    Win32OperationError(const std::string &reason, std::string detail)
        : std::runtime_error(reason), _detail(std::move(detail))
    {
    }

    const std::string &detail() const noexcept { return _detail; }

private:
    std::string _detail;
};
