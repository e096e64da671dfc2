// Pictures of a tolerance analysis: a histogram of each chosen quantity
// over the runs (an operating point), or its envelope over a sweep with the
// nominal curve and a few runs.
#pragma once

#include "plot.h"

#include <string>
#include <vector>

namespace host {

struct Histogram {
    std::wstring name, unit;
    std::vector<double> values; // one per run
    double nominal = 0;
};

struct Envelope {
    std::wstring name, unit, xName, xUnit;
    // Each as one or more curves (one per value of an outer sweep).
    std::vector<Curve> nominal, lower, upper;
    std::vector<std::vector<Curve>> runs; // a few runs, each like nominal
};

bool writeHistograms(const std::wstring& path, const std::wstring& title,
                     const std::vector<Histogram>& panels);
bool writeEnvelopes(const std::wstring& path, const std::wstring& title,
                    const std::vector<Envelope>& panels);

} // namespace host
