// The cache of parsed files: entries by file name, each with the state its
// file had when it was read; looked up with one stat, read again through
// load_text when the state differs.
#include "core/filecache.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <unordered_map>

#include "core/textio.h"

bool file_stamp::operator==(const file_stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified_s == o.modified_s &&
           modified_ns == o.modified_ns && changed_s == o.changed_s && changed_ns == o.changed_ns;
}

bool stat_file(const std::string& filename, file_stamp& state) {
    struct stat st;
    if (::stat(filename.c_str(), &st) != 0) return false;
    state.device = static_cast<std::uint64_t>(st.st_dev);
    state.inode = static_cast<std::uint64_t>(st.st_ino);
    state.size = static_cast<std::int64_t>(st.st_size);
    state.modified_s = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    state.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    state.changed_s = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    state.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return true;
}

namespace {

const std::int64_t ns_per_s = 1000000000;

// Whether a file whose state was taken before `now` can be trusted to show
// every later write by a new state. File times come from a clock that
// advances in ticks (a few milliseconds; whole seconds or more on file
// systems that keep coarse times, recognisable by times without digits below
// 10 ms): a write within the same tick as the last one can leave every time
// as it was. So a file changed less than a tick before it was read is read
// again at every load until it has settled.
bool settled(const file_stamp& state, const timespec& now) {
    const bool coarse = state.changed_ns % 10000000 == 0;
    const std::int64_t tick = coarse ? 2 * ns_per_s : 50000000;
    const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - state.changed_s) * ns_per_s +
                             (static_cast<std::int64_t>(now.tv_nsec) - state.changed_ns);
    return age > tick;
}

timespec clock_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The parsed files of one format, by file name, each with the state its
// file had when it was read.
class file_cache {
public:
    using parsed = std::shared_ptr<const void>;
    // The answer for a file and what it depended on: the file's state, or
    // that there was no file. stable: asking again while the file is in the
    // same state gives the same answer.
    struct answer {
        parsed value;
        bool present = false;
        file_stamp state;
        bool stable = false;
    };

    template <class Parse>
    answer read(const std::string& filename, const Parse& parse);
    std::size_t kept() {
        std::lock_guard<std::mutex> hold(lock_);
        return entries_.size();
    }

private:
    struct entry {
        file_stamp state;
        parsed value;
        std::size_t bytes = 0;
        std::uint64_t last_use = 0;
    };

    void keep(const std::string& filename, const file_stamp& state, const parsed& value,
              std::size_t bytes);

    std::mutex lock_;  // guards everything below
    std::unordered_map<std::string, entry> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t uses_ = 0;
};

template <class Parse>
file_cache::answer file_cache::read(const std::string& filename, const Parse& parse) {
    answer a;
    a.present = stat_file(filename, a.state);
    // No file at all: stat failing means opening fails as well.
    a.stable = !a.present;
    if (a.present) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = entries_.find(filename);
        if (it != entries_.end() && it->second.state == a.state) {
            it->second.last_use = ++uses_;
            a.value = it->second.value;
            a.stable = true;
            return a;
        }
    }
    const timespec now = clock_now();
    std::string text;
    if (load_text(filename, text)) a.value = parse(text);
    // Kept only when the file did not change while it was read and has
    // settled; otherwise any older entry goes.
    file_stamp after;
    if (a.value && a.present && stat_file(filename, after) && after == a.state &&
        settled(a.state, now)) {
        a.stable = true;
        keep(filename, a.state, a.value, text.size());
    } else {
        keep(filename, a.state, nullptr, 0);
    }
    return a;
}

void file_cache::keep(const std::string& filename, const file_stamp& state, const parsed& value,
                      std::size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto old = entries_.find(filename);
    if (old != entries_.end()) {
        bytes_ -= old->second.bytes;
        entries_.erase(old);
    }
    if (!value) return;
    entries_[filename] = entry{state, value, bytes, ++uses_};
    bytes_ += bytes;
    // The least recently used go first.
    while (entries_.size() > file_store::max_files || bytes_ > file_store::max_bytes) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.last_use < oldest->second.last_use) oldest = it;
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
}

}  // namespace

bool file_settled(const std::string& filename) {
    file_stamp state;
    return stat_file(filename, state) && settled(state, clock_now());
}

struct file_store::parsed_files {
    file_cache formats[file_format_count];
};

file_store::file_store() : files_(std::make_shared<parsed_files>()) {}

file_store::file_store(const file_store& shared) : files_(shared.files_) {}

file_store::~file_store() = default;

std::size_t file_store::kept() const {
    std::size_t n = 0;
    for (file_cache& c : files_->formats) n += c.kept();
    return n;
}

file_store::parsed file_store::get(file_format format, const std::string& filename,
                                   parse_call parse, const void* reader, const void* held,
                                   bool& same) {
    file_snapshot* const snapshot = snapshot_;
    if (snapshot != nullptr) {
        if (const file_snapshot::seen* s = snapshot->find(format, filename)) {
            same = s->value && s->value.get() == held;
            return same ? nullptr : s->value;
        }
    }
    file_cache::answer a = files_->formats[static_cast<std::size_t>(format)].read(
        filename, [parse, reader](const std::string& text) { return parse(reader, text); });
    if (snapshot != nullptr)
        snapshot->seen_.push_back({format, filename, a.value, a.present, a.state, a.stable});
    same = a.value && a.value.get() == held;
    return same ? nullptr : std::move(a.value);
}

file_snapshot::file_snapshot(file_store& store) : store_(store) {
    if (store_.snapshot_ == nullptr) {
        store_.snapshot_ = this;
        outermost_ = true;
    }
}

file_snapshot::~file_snapshot() {
    if (outermost_) store_.snapshot_ = nullptr;
}

bool file_snapshot::take_if_unchanged(const record& earlier) {
    for (const seen& s : earlier) {
        if (!s.stable) return false;
        file_stamp now;
        const bool present = stat_file(s.filename, now);
        if (present != s.present || (present && now != s.state)) return false;
    }
    take(earlier);
    return true;
}

const file_snapshot::seen* file_snapshot::find(file_format format,
                                               const std::string& filename) const {
    for (const seen& s : seen_)
        if (s.format == format && s.filename == filename) return &s;
    for (const record* r : taken_)
        for (const seen& s : *r)
            if (s.format == format && s.filename == filename) return &s;
    return nullptr;
}
