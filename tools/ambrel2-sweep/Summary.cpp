/*
 * Condenses the run folders into one CSV table and a copy of the best run's gene file. Each run
 * contributes a row once both its completion marker and its dump can be read, and is listed as
 * missing otherwise. Everything is rebuilt from the folders on each call, so collecting is
 * repeatable and also works on a partly finished sweep. A damaged dump stops the collection before
 * any output is replaced.
 */
#include "Summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Task.h"

namespace ambrel::sweep {
namespace {

using Json = nlohmann::json;

// A float of the dump as the runner wrote it: a number, or "inf", "-inf", "nan".
std::string FloatText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // The shortest text that reads back as the float, as in the stats CSV.
    char text[32];
    // Narrowing to float first matters: the double 0.10000000149011612 is written as 0.1, not with
    // all its digits.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value.get<float>());
    return ec == std::errc() ? std::string(text, end) : "nan";
}

double FloatValue(const Json& value) {
    if (value.is_number()) return value.get<double>();
    const std::string text = value.get<std::string>();
    // JSON has no infinities, so they arrive as strings. Any other string counts as NaN, which
    // cannot win the comparison in Collect.
    return text == "inf" ? INFINITY : text == "-inf" ? -INFINITY : NAN;
}

// Text is a complete CSV line including its line break. BestFF repeats the fitness as a number,
// for choosing the best run.
struct Row {
    std::string Text;
    double BestFF = NAN;
};

std::optional<Row> ReadRow(const Definition& def, int64_t run, const fs::path& runDir) {
    const auto done = ReadDone(runDir);
    const auto dumpText = ReadFile(runDir / "dump.json");
    // A dump without a completion marker is not used, since its run may still be going on or have
    // been stopped.
    if (!done || !dumpText) return std::nullopt;
    const Json dump = Json::parse(*dumpText, nullptr, false);
    if (dump.is_discarded())
        throw SweepFailure("'" + (runDir / "dump.json").string() + "' is damaged");
    try {
        Row row;
        row.Text = runDir.filename().string();
        for (const auto& [control, value] : def.RunValues(run)) row.Text += "," + CsvField(value);
        char wall[32];
        std::snprintf(wall, sizeof wall, "%.3f", done->WallSeconds);
        // The order must match the column names that Collect writes after the axes. The first
        // field is the number of entries in Greens, not a stored count.
        row.Text += "," + std::to_string(dump.at("Greens").size()) + "," +
                    std::to_string(dump.at("BlueCount").get<int64_t>()) + "," +
                    std::to_string(dump.at("BlueTotal").get<int64_t>()) + "," +
                    FloatText(dump.at("BestFF")) + "," +
                    std::to_string(dump.at("GenVersion").get<int64_t>()) + "," +
                    std::to_string(dump.at("Iteration").get<int64_t>()) + "," + wall + "\n";
        row.BestFF = FloatValue(dump.at("BestFF"));
        return row;
    } catch (const Json::exception& e) {
        // Absent keys and values of the wrong type both end here, so the message names the file
        // and not just the JSON error.
        throw SweepFailure("'" + (runDir / "dump.json").string() + "' is damaged: " + e.what());
    }
}

}  // namespace

// Quotes inside the field are doubled: 0,01 becomes "0,01" and a"b becomes "a""b".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

Collected Collect(const SweepFolder& folder, const Definition& def) {
    std::string csv = "Run";
    for (const Axis& axis : def.Axes) csv += "," + CsvField(axis.Control);
    csv += ",GreenCount,BlueCount,BlueTotal,BestFF,GenVersion,Iteration,WallSeconds\n";
    Collected result;
    // The comparison below is strict, so a run of negative infinity never wins either. If no run
    // has both a higher fitness and a gene file, BestRun stays -1.
    double bestFF = -INFINITY;
    for (int64_t run = 0; run < def.RunCount(); ++run) {
        const fs::path runDir = folder.Run(run, def.RunCount());
        const auto row = ReadRow(def, run, runDir);
        if (!row) {
            result.Missing.push_back(run);
            continue;
        }
        ++result.Finished;
        csv += row->Text;
        std::error_code ec;
        // The first run of the highest fitness wins a tie; a NaN never wins.
        if (row->BestFF > bestFF && fs::is_regular_file(runDir / kGeneFile, ec)) {
            bestFF = row->BestFF;
            result.BestRun = run;
        }
    }
    WriteFileAtomically(folder.Summary(), csv);
    if (result.BestRun >= 0) {
        const auto gene = ReadFile(folder.Run(result.BestRun, def.RunCount()) / kGeneFile);
        if (!gene)
            throw SweepFailure("cannot read the gene of run " + std::to_string(result.BestRun));
        WriteFileAtomically(folder.BestGene(), *gene);
    } else {
        // Without a best run, a best.dna from an earlier collection would not match the new
        // summary. The error code is ignored, as the file often does not exist.
        std::error_code ec;
        fs::remove(folder.BestGene(), ec);
    }
    return result;
}

}  // namespace ambrel::sweep
