#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh temporary folder holding the shipped pictures, removed again at
// the end: a benchmark's world reads its backgrounds and writes its gene
// saves there, never in the folder the benchmark was started from.
struct BenchFolder {
    std::filesystem::path Path;

    explicit BenchFolder(const std::string& prefix) {
        namespace fs = std::filesystem;
        static std::atomic<int> made{0};
        Path = fs::temp_directory_path() /
               (prefix + "_" + std::to_string(++made) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Path);
        const fs::path assets = fs::path(__FILE__).parent_path().parent_path() / "assets";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(assets, error))
            if (entry.path().extension() == ".bmp")
                fs::copy_file(entry.path(), Path / entry.path().filename(), error);
    }
    ~BenchFolder() {
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};
