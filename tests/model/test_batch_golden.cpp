// Batch analyses whose results files must stay byte for byte what they were
// when the fixtures were made: the sample batch in data/ and the random
// cases of tests/fixtures/batch (made by make_cases.py there), whatever the
// number of workers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batchmodes.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string fixtures = source_dir() + "/tests/fixtures/batch";

// Copies the inputs of a case (every file but the expected results) into the
// working directory.
void copy_inputs(const fs::path& from) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path to = fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(to);
        else if (entry.path().extension() != ".csv")
            fs::copy_file(entry.path(), to);
    }
}

// Runs the batch file and compares each results file with its expected copy.
void expect_results(const std::string& batch_file,
                    const std::vector<std::pair<std::string, std::string>>& results) {
    for (int workers : {1, 3, 0}) {
        SCOPED_TRACE(workers);
        for (const auto& r : results) fs::remove(r.first);
        batch_analysis b;
        b.workers(workers);
        ASSERT_EQ(b.load(batch_file), 0);
        b.exec();  // some cases name missing files on purpose
        for (const auto& [written, expected] : results) {
            ASSERT_TRUE(file_exists(written)) << written;
            EXPECT_EQ(read_file(written), read_file(expected)) << written;
        }
    }
}

}  // namespace

TEST(BatchGolden, SampleBatch) {
    scratch_dir dir;
    copy_inputs(source_dir() + "/data");
    fs::create_directories("userdata");
    expect_results("batch_analysis/sample.ba",
                   {{"userdata/sample_results.csv", fixtures + "/sample_results.csv"}});
}

TEST(BatchGolden, RandomCases) {
    for (const char* name : {"case1", "case2", "case3", "case4", "case5"}) {
        SCOPED_TRACE(name);
        scratch_dir dir;
        const fs::path source = fs::path(fixtures) / name;
        copy_inputs(source);
        std::vector<std::pair<std::string, std::string>> results;
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().extension() == ".csv")
                results.emplace_back(entry.path().filename().string(), entry.path().string());
        ASSERT_FALSE(results.empty());
        expect_results("job.ba", results);
    }
}
