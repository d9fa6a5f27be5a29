#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <iomanip>
#include <iostream>
#include <cmath>
#include <map>

// Benchmarks are named "Group/Case/args". In each group the case whose name
// starts with "Baseline" is the plain reference; after the usual table, every
// other case is reported as a ratio of its time to the baseline's time with
// the same arguments.
namespace
{
    struct Name
    {
        std::string group, kase, args;

        static Name parse (std::string full)
        {
            // With repetitions, "_mean", "_median"... end the name: they go
            // with the arguments, so each aggregate meets its own baseline.
            std::string aggregate;
            for (const char* suffix : { "_mean", "_median", "_stddev", "_cv" })
            {
                const std::string s (suffix);
                if (full.size() > s.size() && full.compare (full.size() - s.size(), s.size(), s) == 0)
                {
                    aggregate = s;
                    full.resize (full.size() - s.size());
                    break;
                }
            }

            auto n = parseWithoutAggregate (full);
            n.args += aggregate;
            return n;
        }

        static Name parseWithoutAggregate (const std::string& full)
        {
            Name n;
            const auto first = full.find ('/');
            n.group = full.substr (0, first);
            if (first == std::string::npos)
                return n;
            const auto second = full.find ('/', first + 1);
            n.kase = full.substr (first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos)
                n.args = full.substr (second + 1);
            return n;
        }
    };

    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);
            for (const auto& run : runs)
            {
                if (run.error_occurred)
                    ++errors;
                else if (run.iterations > 0)
                    times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }

        /** Cases that reported an error (a wait that never ended, say). */
        int errors = 0;

        void Finalize() override
        {
            ConsoleReporter::Finalize();

            std::map<std::string, double> baselines; // group + args -> time
            for (const auto& [full, time] : times)
            {
                const auto n = Name::parse (full);
                if (n.kase.rfind ("Baseline", 0) == 0)
                    baselines[n.group + "|" + n.args] = time;
            }

            printScalingExponents();

            std::cout << "\nRatios to the baseline of each group (time / baseline time):\n";
            for (const auto& [full, time] : times)
            {
                const auto n = Name::parse (full);
                const auto base = baselines.find (n.group + "|" + n.args);
                if (n.kase.rfind ("Baseline", 0) == 0 || base == baselines.end() || base->second <= 0.0)
                    continue;

                std::cout << "  " << std::left << std::setw (60) << full << std::right << std::fixed
                          << std::setprecision (2) << time / base->second << "x\n";
            }
        }

    private:
        std::map<std::string, double> times;

        // Groups named "Scaling/...": the exponent k of time ~ n^k between each
        // pair of neighbouring sizes n.
        void printScalingExponents() const
        {
            // With repetitions, the medians; otherwise the single runs.
            std::map<std::string, std::map<double, double>> series, medians;
            for (const auto& [full, time] : times)
            {
                const auto n = Name::parse (full);
                if (n.group != "Scaling" || n.args.empty())
                    continue;

                const auto aggregate = n.args.find ('_');
                if (aggregate == std::string::npos)
                    series[n.kase][std::stod (n.args)] = time;
                else if (n.args.compare (aggregate, std::string::npos, "_median") == 0)
                    medians[n.kase][std::stod (n.args)] = time;
            }

            for (auto& [kase, points] : medians)
                series[kase] = points;

            for (const auto& [kase, points] : series)
            {
                std::cout << "\nScaling of " << kase << ":";
                for (auto it = points.begin(); std::next (it) != points.end(); ++it)
                {
                    const auto next = std::next (it);
                    const auto k = std::log (next->second / it->second) / std::log (next->first / it->first);
                    std::cout << "  " << it->first << " -> " << next->first << ": exponent "
                              << std::fixed << std::setprecision (2) << k;
                }
                std::cout << "\n";
            }
        }
    };
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    // A case that failed fails the run, so that a script or CI sees it.
    return reporter.errors == 0 ? 0 : 1;
}
