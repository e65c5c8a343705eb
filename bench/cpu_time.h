// What the CPU probes share: the checking thread's CPU time, the median of runs, the sample manuscripts.
#pragma once
#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline double CpuMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The files named on the command line, one after another with a line break after each.
inline std::string ReadSamples(int argc, char** argv)
{
    std::string sample;
    for (int i = 1; i < argc; i++) {
        std::ifstream file(argv[i], std::ios::binary);
        sample.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        sample += "\n";
    }
    return sample;
}
