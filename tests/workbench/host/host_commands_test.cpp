// The workbench host's `info` and `print` commands on the bundled database,
// through the real support libraries: the print-out lists exactly the models
// that `list` shows, between the heading and the identity line, and `info`
// gives a placed transistor's text in the plugin's form.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace texts_test {
namespace {

struct HostRun {
    DWORD exitCode = 0;
    std::vector<std::string> lines; // standard output, UTF-8
};

// Runs tarvexhost.exe from the working folder with the arguments given.
HostRun host(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"tarvexhost.exe " + arguments;
    PROCESS_INFORMATION process{};
    HostRun run;
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << "tarvexhost.exe not started";
    std::string out;
    char chunk[4096];
    DWORD n = 0;
    while (started && ReadFile(readEnd, chunk, sizeof chunk, &n, nullptr) && n > 0) {
        out.append(chunk, n);
    }
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != out.npos; start = end + 1) {
        run.lines.push_back(out.substr(start, end - start));
    }
    return run;
}

// The model names of `list` ("  k  NAME" after two heading lines).
std::vector<std::string> listedModels() {
    HostRun list = host(L"list");
    std::vector<std::string> names;
    std::regex item(R"(  (\d+)  (.*))");
    for (const std::string& line : list.lines) {
        std::smatch m;
        if (std::regex_match(line, m, item)) {
            names.push_back(m[2]);
        }
    }
    return names;
}

TEST(HostCommands, PrintListsTheModelsBetweenHeadingAndIdentity) {
    std::vector<std::string> models = listedModels();
    ASSERT_FALSE(models.empty());
    HostRun print = host(L"print");
    EXPECT_EQ(print.exitCode, 0u);
    ASSERT_EQ(print.lines.size(), models.size() + 2);
    EXPECT_EQ(print.lines.front(), "0  [-1, -1]  Components Tarvex: MOS:");
    for (std::size_t k = 0; k < models.size(); ++k) {
        EXPECT_EQ(print.lines[k + 1], std::to_string(k + 1) + "  [1e+37, -1]  " + models[k]);
    }
    EXPECT_EQ(print.lines.back(), std::to_string(models.size() + 1) +
                                      "  [0, -1]  Tarvex TVX V16.0 www.tarvex.net Composant MOS");
}

TEST(HostCommands, InfoGivesThePlacedTransistorsText) {
    std::vector<std::string> models = listedModels();
    ASSERT_FALSE(models.empty());
    std::regex form(R"(([^;]+);Ut=[^;]+V;Vt=[^;]+V;Go=[^;]+;)");
    for (std::size_t k = 0; k < models.size(); ++k) {
        HostRun info = host(L"info " + std::to_wstring(k + 1));
        EXPECT_EQ(info.exitCode, 0u) << k + 1;
        ASSERT_EQ(info.lines.size(), 1u) << k + 1;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(info.lines[0], m, form)) << info.lines[0];
        EXPECT_EQ(m[1], models[k]);
    }
    EXPECT_EQ(host(L"info 0").exitCode, 1u);
    EXPECT_EQ(host(L"info " + std::to_wstring(models.size() + 1)).exitCode, 1u);
}

} // namespace
} // namespace texts_test
