#pragma once
// A program of this project run as a separate process by a test: its standard input read from a
// file, its standard output and error written to another. Killed and reaped when it goes.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavro::test {

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& inputFile, const std::string& outputFile);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Waits for the end and gives the exit code (128 + the signal when killed); -1 when the
    // process could not start or has not ended within `seconds` (it is then killed).
    int wait(double seconds = 120);
    void kill() const;

private:
    pid_t pid_ = -1;
};

// The text of a file ("" when it cannot be read); writes a file.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

} // namespace tavro::test
