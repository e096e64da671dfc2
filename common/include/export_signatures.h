// The stdcall signatures of every operation that crosses a library boundary
// here: the device plugin's exports (Tarvex.dll, and qx41.dll for the ones it
// shares), the model database's (kolvar.dll) and the math library's
// (zerbin.dll). 16-bit and Boolean arguments travel in 32-bit slots, 80-bit
// floats in 12-byte slots. Callers look them up by name and call through these.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstdint>

// ---- Device plugins --------------------------------------------------------
using PElectroFn = void(__stdcall*)(HWND owner, HWND host, std::uint32_t langCode,
                                    TabDllRef libraries, std::uint32_t);
using IdentityFn = void(__stdcall*)(std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t,
                                    std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t,
                                    std::uint8_t*, std::uint32_t);
using AreaCompoFn = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t,
                                             std::uint32_t);
using GetCompoFn = void(__stdcall*)(wchar_t* text, std::int32_t capacity, std::uint32_t langCode,
                                    std::uint32_t);
using PointCompoFn = void(__stdcall*)(AComposant*);
using MakeCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t i, PTAcRef, TabDllRef, PTPaRef,
                                             double* block, std::uint32_t langCode);
using GetValCompoFn = void(__stdcall*)(wchar_t* text, std::int32_t capacity, std::uint32_t,
                                       std::uint32_t langCode);
using CtlValCompoFn = void(__stdcall*)(wchar_t* text, std::int32_t capacity, std::uint32_t,
                                       std::uint32_t langCode, std::uint32_t, std::uint32_t,
                                       std::uint32_t);
using ImagCompoFn = void(__stdcall*)(std::int32_t record, HBITMAP*, std::uint32_t);
using DonneCompoFn = void(__stdcall*)(HBITMAP*, AComposant*, std::uint32_t layOutPins);
using SupImageFn = void(__stdcall*)(HBITMAP*);
using ChangeCompoFn = std::uint8_t(__stdcall*)(std::uint32_t, std::uint32_t i, std::uint32_t,
                                               PTAcRef, TabDllRef, std::uint32_t,
                                               std::uint32_t langCode);
using OpenCompoFn = std::uint8_t(__stdcall*)(std::uint32_t, std::uint32_t i, PTAcRef, std::uint32_t,
                                             std::uint32_t, std::uint32_t langCode);
using NumChgCompoFn = std::uint8_t(__stdcall*)(std::uint32_t, std::uint32_t i, std::uint32_t,
                                               PTAcRef, TabDllRef, std::uint32_t,
                                               std::uint32_t requested, std::int32_t library,
                                               std::int32_t model);
using InfoCompoFn = void(__stdcall*)(std::uint32_t, std::uint32_t i, std::uint32_t, PTAcRef,
                                     std::uint32_t, std::uint32_t, wchar_t* text,
                                     std::int32_t capacity, std::uint32_t langCode);
using PrintCompoFn = std::uint8_t(__stdcall*)(std::uint32_t, wchar_t* text, std::int32_t capacity,
                                              std::int32_t line, std::uint32_t langCode,
                                              std::uint32_t, Extended* first, Extended* second,
                                              std::uint8_t* end, std::uint32_t);
using InitParCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t i, std::uint16_t* cursor,
                                                PTAcRef, PTRcRef, TabDllRef, std::uint16_t* rang,
                                                PTPaRef, std::uint32_t langCode, double* parV,
                                                std::uint32_t useParMos);
// CalCompo is TCalCompo (host_records.h).
using CalOperaFn = std::uint8_t(__stdcall*)(
    PTAcRef, PTRcRef, TIRef voltages, std::uint32_t, std::uint32_t langCode, std::uint32_t,
    std::int32_t element, std::uint32_t, std::uint8_t* record, std::uint32_t, std::uint32_t,
    std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
    std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
    TIRef temperatures);

// ---- Model database (kolvar.dll) -------------------------------------------
using LoadDBFn = std::int32_t(__stdcall*)(const wchar_t* fileName, std::int32_t* fieldCount);
using ReadNumDBFn = void(__stdcall*)(std::int32_t record, double* values, std::int32_t highest);
using ReadPCharDBFn = void(__stdcall*)(std::int32_t record, std::int32_t field, wchar_t* buffer);
using WriteNumDBFn = void(__stdcall*)(std::int32_t record, double* values, std::int32_t highest);
using SaveDBFn = void(__stdcall*)(const wchar_t* fileName);
using CloseDBFn = void(__stdcall*)();
// The workbench database's own: where it shows a failure.
using DBReportFn = void(__stdcall*)(const wchar_t* text);
using SetDBReportFn = void(__stdcall*)(DBReportFn);

// ---- Math library (zerbin.dll) ---------------------------------------------
using StrQorvToFloatFn = long double(__stdcall*)(const wchar_t* text);
using FloatToStrQorvFn = void(__stdcall*)(long double value, wchar_t* buffer,
                                          std::int32_t capacity);
using MathLockFn = HANDLE(__stdcall*)();
using CycMatFn = std::uint8_t(__stdcall*)(TARef incidence, std::int32_t lastBranch,
                                          std::int32_t nodesMinusOne, TARef loops,
                                          std::int32_t lastLoop);
using NewtonFn = std::uint8_t(__stdcall*)(TBlockPar* block);
// zerbin.dll: why the calling thread's last Newton failed (0 = it did not).
using NewtonFailureFn = std::int32_t(__stdcall*)();
using FuncCompoFn = std::uint8_t(__stdcall*)(TBlockPar block, std::uint32_t op,
                                             std::int32_t element, TIRef Ai, Extended* iq,
                                             std::int32_t branch, std::uint32_t flag, wchar_t* Ano,
                                             std::int32_t capacity, std::int16_t* Ok);
