// tarvexhost: a small host simulator for Tarvex.dll and its support
// libraries. It runs with floating-point exceptions unmasked, as the real
// host does, so a plugin that forgets to guard its arithmetic shows it here.
#include "commands.h"
#include "console.h"
#include "exit_status.h"
#include "session.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

// The size of the last allocation that did not fit, so that running out of
// memory can be reported with it. Every allocation of the host's own code
// comes here (new[] forwards to new).
namespace {
std::size_t failedAllocation = 0;
}

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    failedAllocation = size;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Command {
    const wchar_t* name;
    const wchar_t* usage;
    int (*run)(host::Session&, const host::Arguments&);
};

const Command kCommands[] = {
    {L"trace",
     L"trace [MODEL] [--out DIR] [--steps N] [--timing] [--spice] [--transfer [--vds V,...]]"
     L"   Id(Vds) family, or Id(Vgs) and gm",
     &host::traceModel},
    {L"list", L"list                 identity of the plugin and the models of DBMos.xml",
     &host::listModels},
    {L"run", L"run NETLIST [--csv F] [--png F] [--spice]   solve a netlist (.op, .dc)",
     &host::runNetlist},
    {L"montecarlo",
     L"montecarlo NETLIST [--runs N] [--csv F] [--png F]   tolerance analysis of .op or .dc",
     &host::monteCarlo},
    {L"place", L"place MODEL [DATA] [--png F]  place one transistor, print pins and block",
     &host::placeTransistor},
    {L"info", L"info N|MODEL [DATA]  place a transistor of record N, print its info text",
     &host::infoText},
    {L"print", L"print                the plugin's print-out, line by line with its values",
     &host::printTexts},
    {L"editor", L"editor               the plugin's tool-menu entry: the parameter editor (display)",
     &host::openEditor},
};
const wchar_t* kDefaultCommand = L"trace";

void unmaskFloatingPointExceptions() {
    // Invalid operation, zero divide and overflow trap, as in Pascal-built hosts.
    std::uint16_t control = 0x1332;
    asm volatile("fninit\n\tfldcw %0" : : "m"(control));
    std::uint32_t mxcsr = 0x1900;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

int usage() {
    host::printLine(L"usage: tarvexhost COMMAND [ARGUMENTS]");
    for (const Command& c : kCommands) {
        host::printLine(std::wstring(L"  ") + c.usage);
    }
    return 2;
}

int runCommand(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY); // UTF-8 as written, no CR added
    _setmode(_fileno(stderr), _O_BINARY);
    unmaskFloatingPointExceptions();
    std::wstring name = argc > 1 ? argv[1] : kDefaultCommand;
    host::Arguments args(argv + (argc > 1 ? 2 : 1), argv + argc);
    if (name == L"help" || name == L"-h" || name == L"--help") {
        usage();
        return 0;
    }
    for (const Command& c : kCommands) {
        if (name == c.name) {
            try {
                host::Session session;
                return c.run(session, args);
            } catch (const std::bad_alloc&) {
                host::printErrorLine(L"host: out of memory: " + std::to_wstring(failedAllocation) +
                                     L" bytes more did not fit");
                return 1;
            } catch (const std::length_error&) {
                host::printErrorLine(L"host: out of memory: more than the address space holds");
                return 1;
            } catch (const std::exception& e) {
                host::printErrorLine(L"host: " + host::fromUtf8(e.what()));
                return 1;
            }
        }
    }
    host::printErrorLine(L"host: unknown command " + name);
    return usage();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    return host::recordExitStatus(runCommand(argc, argv));
}
