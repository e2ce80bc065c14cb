// The change watch: every way a watched name can come to give other content
// is noticed; reading is not a change; names whose changes cannot all be
// noticed are refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/filewatch.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct change_case {
    const char* what;
    std::string watched;  // the name watched, in a directory holding d/f
    std::function<void()> change;
};

// Whether the watch must watch names in the working directory: its file
// system is one whose changes the kernel sees. Decided from the file system's
// type, not from what the watch answers: on such a file system the tests run
// (and fail when the watch refuses); on another they skip, in CI too.
bool watchable_here() {
    struct statfs here;
    if (::statfs(".", &here) != 0) return false;
    switch (static_cast<unsigned long>(here.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

void same_size_rewrite(const char* name) {
    const int fd = ::open(name, O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
    ::close(fd);
}

}  // namespace

TEST(FileWatch, EveryChangeOfAWatchedNameIsNoticed) {
    const change_case cases[] = {
        {"content written", "d/f", [] { write_file("d/f", "new content\n"); }},
        {"same size rewritten in place", "d/f", [] { same_size_rewrite("d/f"); }},
        {"times set", "d/f",
         [] {
             const timespec t[2] = {{1700000000, 0}, {1700000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, "d/f", t, 0), 0);
         }},
        {"mode changed", "d/f", [] { fs::permissions("d/f", fs::perms::owner_read); }},
        {"mode of the directory on the way changed", "d/f",
         [] { fs::permissions("d", fs::perms::owner_all); }},
        {"replaced by rename", "d/f",
         [] {
             write_file("d/g", "other\n");
             fs::rename("d/g", "d/f");
         }},
        {"removed", "d/f", [] { fs::remove("d/f"); }},
        {"directory on the way replaced", "d/f",
         [] {
             fs::rename("d", "old");
             fs::create_directory("d");
             write_file("d/f", "other\n");
         }},
        {"made where there was none", "d/missing", [] { write_file("d/missing", "x\n"); }},
        {"directory on the way made", "x/y/f", [] { fs::create_directory("x"); }},
        {"working directory entry made", "f2", [] { write_file("f2", "x\n"); }},
        {"named from the root", "", [] { same_size_rewrite("d/f"); }},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        fs::create_directory("d");
        write_file("d/f", "content\n");
        const std::string name = c.watched.empty() ? dir.path() + "/d/f" : c.watched;
        if (!watchable_here()) GTEST_SKIP() << "the scratch directory's file system is not watched";
        file_watch watch;
        ASSERT_TRUE(watch.add(name));
        const std::uint64_t before = watch.changes();
        EXPECT_EQ(read_file("d/f"), "content\n");
        // (A name from the root is watched in directories that other
        // processes change too, such as the tests beside this one making
        // their scratch directories: there an entry made counts.)
        if (!c.watched.empty()) {
            EXPECT_EQ(watch.changes(), before) << "reading is no change";
        }
        c.change();
        EXPECT_GT(watch.changes(), before);
        EXPECT_EQ(watch.changes(), watch.changes());
    }
}

TEST(FileWatch, NamesWhoseChangesCannotAllBeNoticedAreRefused) {
    scratch_dir dir;
    fs::create_directory("d");
    write_file("d/f", "content\n");
    fs::create_symlink("f", "d/link");
    fs::create_directory_symlink("d", "dlink");
    if (!watchable_here()) GTEST_SKIP() << "the scratch directory's file system is not watched";
    file_watch watch;
    ASSERT_TRUE(watch.add("d/f"));
    EXPECT_FALSE(watch.add("d/link"));             // the link's target can change unseen
    EXPECT_FALSE(watch.add("dlink/f"));            // so can the directory's
    EXPECT_FALSE(watch.add("/proc/self/status"));  // changes that no write makes
    EXPECT_FALSE(watch.add(""));
}

// The file systems the watch trusts: those whose files only this machine's
// kernel changes; not those that others change behind its back.
TEST(FileWatch, TrustsLocalFileSystemsOnly) {
    const struct {
        const char* name;
        unsigned long type;
        bool local;
    } cases[] = {
        {"ext2/3/4", EXT4_SUPER_MAGIC, true},
        {"xfs", XFS_SUPER_MAGIC, true},
        {"btrfs", BTRFS_SUPER_MAGIC, true},
        {"f2fs", F2FS_SUPER_MAGIC, true},
        {"tmpfs", TMPFS_MAGIC, true},
        {"ramfs", RAMFS_MAGIC, true},
        {"overlay", OVERLAYFS_SUPER_MAGIC, true},
        {"nfs", NFS_SUPER_MAGIC, false},
        {"smb", SMB_SUPER_MAGIC, false},
        {"fuse", 0x65735546UL, false},
        {"proc", PROC_SUPER_MAGIC, false},
        {"sysfs", SYSFS_MAGIC, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_watch::local_file_system_type(c.type), c.local) << c.name;
}
