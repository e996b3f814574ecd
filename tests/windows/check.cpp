/*
 * Implements the runner declared in check.h. fail_check throws a CheckFailure naming the source
 * file and line. TestRun::run catches that or any other exception, prints PASS or FAIL for each
 * case, and keeps the counts that finish() reports.
 */
#include "check.h"

#include "OS/concrete/win32_operation_error.h"

#include <exception>
#include <iostream>

void fail_check(const char *file, int line, const std::string &what)
{
    std::string name = file;
    // Keeps only the file name: with no separator find_last_of gives npos, and npos + 1 wraps to
    // 0, so nothing is erased.
    name.erase(0, name.find_last_of("/\\") + 1);
    throw CheckFailure(name + ":" + std::to_string(line) + ": " + what);
}

void TestRun::run(const std::string &name, const std::function<void()> &body)
{
    try {
        body();
        ++_passed;
        std::cout << "PASS " << name << std::endl;
        return;
    } catch (const CheckFailure &failure) {
        std::cout << "FAIL " << name << ": " << failure.what() << std::endl;
    } catch (const Win32OperationError &error) {
        std::cout << "FAIL " << name << ": " << error.what() << " (" << error.detail() << ")" << std::endl;
    } catch (const std::exception &error) {
        std::cout << "FAIL " << name << ": unexpected exception: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "FAIL " << name << ": unexpected exception" << std::endl;
    }
    ++_failed;
}

int TestRun::finish() const
{
    std::cout << _passed << " passed, " << _failed << " failed" << std::endl;
    // A nonzero exit status when any case failed.
    return _failed == 0 ? 0 : 1;
}
