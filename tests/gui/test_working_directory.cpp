// The window's working directory: where it is started in a working directory
// nothing changes; started elsewhere it copies the installed samples into the
// directory chosen at the first start (~/twirlo by default), remembers it, and
// never writes into the installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/workdir.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory tree under the system's temporary directory: an empty place to
// start from, a home and a copy of the samples that stands for the installation. The dialogs are
// lambdas that record what they are asked or told and answer with a member, so a test sets places
// and answer first, calls working_directory and then inspects the result, the records and the
// files. SetUp and TearDown both remove the tree.
class WorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so two different tests never share a tree, even
        // when they run at the same time.
        root = fs::temp_directory_path() /
               ("twirlo-workdir-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run skips TearDown; its leftovers would look like an earlier choice already
        // remembered.
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "elsewhere");
        fs::create_directories(root / "prefix/share");
        fs::copy(source_dir() + "/data", root / "prefix/share/twirlo", fs::copy_options::recursive);
        places.current = (root / "elsewhere").string();
        places.installed = (root / "prefix/share/twirlo").string();
        places.home = (root / "home").string();
        places.config_file = (root / "home/.config/twirlo/workdir").string();
        // The lambda reads answer when it is called, so a test can still change it after SetUp and
        // between two calls.
        dialogs.choose = [this](const std::string& suggested) {
            suggestions.push_back(suggested);
            return answer;
        };
        dialogs.message = [this](const std::string& text) { messages.push_back(text); };
    }
    void TearDown() override { fs::remove_all(root); }

    // Every file below dir with its size and time of change.
    static std::vector<std::string> listing(const fs::path& dir) {
        std::vector<std::string> files;
        // Directories are entries too, so a new empty one shows up in the comparison as well.
        for (const auto& e : fs::recursive_directory_iterator(dir))
            files.push_back(e.path().string() + " " +
                            std::to_string(e.last_write_time().time_since_epoch().count()));
        return files;
    }

    fs::path root;
    working_directory_places places;
    working_directory_dialogs dialogs;
    std::string answer;
    std::vector<std::string> suggestions, messages;
};

TEST_F(WorkingDirectory, StartedInAWorkingDirectoryStaysThereAndAsksNothing) {
    // The source tree's data directory counts as a working directory; the empty result means that
    // the current directory stays.
    places.current = source_dir() + "/data";
    EXPECT_EQ(working_directory(places, dialogs), "");
    EXPECT_TRUE(suggestions.empty());
    EXPECT_FALSE(fs::exists(root / "home/twirlo"));
    EXPECT_FALSE(fs::exists(places.config_file));
}

TEST_F(WorkingDirectory, WithoutInstalledSamplesNothingChanges) {
    places.installed = "";
    EXPECT_EQ(working_directory(places, dialogs), "");
    EXPECT_TRUE(suggestions.empty());
}

TEST_F(WorkingDirectory, FirstStartCopiesTheSamplesToHomeTwirloByDefault) {
    const std::vector<std::string> before = listing(places.installed);
    const std::string home_twirlo = (root / "home/twirlo").string();
    EXPECT_EQ(working_directory(places, dialogs), home_twirlo);
    EXPECT_EQ(suggestions, std::vector<std::string>{home_twirlo});
    EXPECT_TRUE(fs::is_regular_file(root / "home/twirlo/acknowledgements.txt"));
    EXPECT_TRUE(fs::is_regular_file(root / "home/twirlo/propellers/sample_10x6.prop"));
    EXPECT_TRUE(fs::is_directory(root / "home/twirlo/userdata"));
    EXPECT_EQ(listing(places.installed), before);
    // The next start finds it without asking.
    EXPECT_EQ(working_directory(places, dialogs), home_twirlo);
    // Still one suggestion after two calls: the second start took the directory from what the
    // first one stored.
    EXPECT_EQ(suggestions.size(), 1u);
}

TEST_F(WorkingDirectory, TheChosenDirectoryIsUsedAndRemembered) {
    // Neither mine nor props exists yet, so both levels have to be created.
    answer = (root / "mine/props").string();
    EXPECT_EQ(working_directory(places, dialogs), answer);
    EXPECT_TRUE(fs::is_regular_file(root / "mine/props/gpl.txt"));
    // With another answer set, the second result can only come from the remembered choice.
    answer = "";
    EXPECT_EQ(working_directory(places, dialogs), (root / "mine/props").string());
    EXPECT_EQ(suggestions.size(), 1u);
    EXPECT_FALSE(fs::exists(root / "home/twirlo"));
}

TEST_F(WorkingDirectory, FilesTheUserHasAreKept) {
    answer = (root / "mine").string();
    fs::create_directories(root / "mine/environments");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // samples are copied.
    std::ofstream(root / "mine/environments/sample.env") << "mine\n";
    EXPECT_EQ(working_directory(places, dialogs), answer);
    std::ifstream in(root / "mine/environments/sample.env");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "mine");
}

TEST_F(WorkingDirectory, TheInstallationIsNeverWrittenTo) {
    const std::vector<std::string> before = listing(places.installed);
    // A choice inside the installation is turned down with one message, and the default below home
    // is used instead.
    answer = places.installed + "/userdata";
    EXPECT_EQ(working_directory(places, dialogs), (root / "home/twirlo").string());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(listing(places.installed), before);
}

}  // namespace
