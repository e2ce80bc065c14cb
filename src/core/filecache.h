// What the readers made of the files they read, kept while the files stay as
// they were. A file loaded again unchanged is neither read nor converted
// again, and every object loaded from it shares the one converted copy. A
// changed, replaced or removed file is read again (or fails) as if nothing
// were kept.
//
// What is kept lives in a file_store that its owner (the window, a command of
// the command line, a batch worker, a test) hands to the loaders: nothing is
// kept behind their backs. A loader called without a store reads its files
// with a store of its own that lasts for that call.
#ifndef TWIRLO_FILECACHE_H
#define TWIRLO_FILECACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Identity and state of a file as stat gives them: device, inode, size, and
// the times of the last change of content and of the inode, to the
// nanosecond. Every write to a file sets its status change time to the
// current tick of the file system's clock.
struct file_stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_s = 0, modified_ns = 0;
    std::int64_t changed_s = 0, changed_ns = 0;

    bool operator==(const file_stamp& o) const;
    bool operator!=(const file_stamp& o) const { return !(*this == o); }
};

// The state of the file that filename names now; false when stat fails.
bool stat_file(const std::string& filename, file_stamp& state);

// Whether the file has settled: it was last changed long enough ago that a
// further change gives it a new state. Until then it is read at every load.
bool file_settled(const std::string& filename);

// The formats whose parsed files a store keeps, each apart from the others.
enum class file_format : int { polar, coordinates, airfoil, environment, propeller };
constexpr std::size_t file_format_count = 5;

class file_snapshot;
template <class T>
class file_reader;

// The parsed files of every format. A store is used by one thread at a time;
// a copy shares what is kept (either sees what the other read) and is for
// another thread: the parsed files are safe to share, a store's snapshot is
// its own.
class file_store {
public:
    // How much a store keeps at most per format of what no object holds any
    // more: this many files, and files of this many bytes together.
    static constexpr std::size_t max_files = 64;
    static constexpr std::size_t max_bytes = std::size_t(32) << 20;

    file_store();
    file_store(const file_store& shared);
    file_store& operator=(const file_store&) = delete;
    ~file_store();

    // The number of files kept now (all formats), for tests.
    std::size_t kept() const;

private:
    template <class T>
    friend class file_reader;
    friend class file_snapshot;
    struct parsed_files;
    using parsed = std::shared_ptr<const void>;
    using parse_call = parsed (*)(const void* reader, const std::string& text);

    // What parse made of the file's text; null when the file cannot be read
    // (load_text decides which files can). When that is `held`, same is set
    // and null returned: the caller keeps what it holds.
    parsed get(file_format format, const std::string& filename, parse_call parse,
               const void* reader, const void* held, bool& same);

    std::shared_ptr<parsed_files> files_;
    file_snapshot* snapshot_ = nullptr;
};

// The reader of one format: parse turns a file's whole text into T. A
// constant that each reading unit defines once.
template <class T>
class file_reader {
public:
    using parse_fn = std::shared_ptr<const T> (*)(const std::string& text);
    constexpr file_reader(file_format format, parse_fn parse) : format_(format), parse_(parse) {}

    // What the file holds; null when it cannot be read.
    std::shared_ptr<const T> get(file_store& store, const std::string& filename) const {
        bool same = false;
        return std::static_pointer_cast<const T>(
            store.get(format_, filename, &call, this, nullptr, same));
    }

    // The same into value: false when the file cannot be read (value is left
    // as it was). A value that holds the file's content already is left
    // alone, so that objects sharing it do not count their references.
    bool load(file_store& store, const std::string& filename,
              std::shared_ptr<const T>& value) const {
        bool same = false;
        file_store::parsed read = store.get(format_, filename, &call, this, value.get(), same);
        if (same) return true;
        if (!read) return false;
        value = std::static_pointer_cast<const T>(std::move(read));
        return true;
    }

private:
    static file_store::parsed call(const void* reader, const std::string& text) {
        return static_cast<const file_reader*>(reader)->parse_(text);
    }

    file_format format_;
    parse_fn parse_;
};

// While a file_snapshot of a store lives, every file loaded through that
// store is looked at once: the first load of a file stats it (and reads it
// when it has changed), and later loads of the same name take what that one
// found. A batch analysis takes one per operating point, so that the point
// sees one state of each file however often its stations name it. Snapshots
// of one store may nest; the outermost one counts.
class file_snapshot {
public:
    struct seen {
        file_format format;
        std::string filename;
        std::shared_ptr<const void> value;
        bool present;  // stat found the file, in this state:
        file_stamp state;
        bool stable;  // the same state gives the same value
    };
    // What loads have found so far while this snapshot lived.
    using record = std::vector<seen>;

    explicit file_snapshot(file_store& store);
    ~file_snapshot();
    file_snapshot(const file_snapshot&) = delete;
    file_snapshot& operator=(const file_snapshot&) = delete;

    // What loads have found while this snapshot lived (records taken in not
    // included).
    const record& files() const { return seen_; }
    // Whether every file of an earlier record is still as it was then (and
    // was stable): loads made now would find what they found then. If so the
    // record is taken into this snapshot, so that later loads of its files
    // take those findings; it must outlive the snapshot.
    bool take_if_unchanged(const record& earlier);
    // Takes an earlier record that the caller knows to be unchanged and
    // stable (see take_if_unchanged) without looking at its files.
    void take(const record& earlier) { taken_.push_back(&earlier); }

private:
    friend class file_store;
    const seen* find(file_format format, const std::string& filename) const;

    file_store& store_;
    record seen_;
    std::vector<const record*> taken_;
    bool outermost_ = false;
};

#endif
