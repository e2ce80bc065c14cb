// Airfoil polar: lift and drag coefficients over the angle of attack at
// several Reynolds numbers, with linear interpolation in both, the polar file
// (.pol), and the generation of a polar by driving XFOIL.
#ifndef TWIRLO_POLAR_H
#define TWIRLO_POLAR_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A map from double keys to values, held in one vector sorted by key: each
// key at most once, compared exactly as doubles (never NaN). Reads like a
// const std::map; keys that arrive in ascending order are appended, others
// are inserted at their place.
template <class V>
class sorted_table {
public:
    using value_type = std::pair<double, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    std::size_t max_size() const { return items_.max_size(); }
    void clear() { items_.clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    // The first element whose key is not less than key.
    const_iterator lower_bound(double key) const {
        return std::lower_bound(items_.begin(), items_.end(), key, key_less);
    }
    // The same, searched from the position of an earlier answer: when the key
    // has the same answer as then, two comparisons find it. hint is that
    // position (no_hint: none) and becomes the new answer's.
    static constexpr std::size_t no_hint = std::size_t(-1);
    const_iterator lower_bound(double key, std::size_t& hint) const {
        const std::size_t i = hint;
        const std::size_t n = items_.size();
        if (i <= n && (i == n || !(items_[i].first < key)) && (i == 0 || items_[i - 1].first < key))
            return begin() + static_cast<std::ptrdiff_t>(i);
        // The key has mostly moved on by one entry: the neighbours first.
        if (i < n && items_[i].first < key && (i + 1 == n || !(items_[i + 1].first < key))) {
            hint = i + 1;
            return begin() + static_cast<std::ptrdiff_t>(i + 1);
        }
        if (i >= 1 && i <= n && !(items_[i - 1].first < key) &&
            (i == 1 || items_[i - 2].first < key)) {
            hint = i - 1;
            return begin() + static_cast<std::ptrdiff_t>(i - 1);
        }
        const const_iterator at = lower_bound(key);
        hint = static_cast<std::size_t>(at - begin());
        return at;
    }
    const_iterator find(double key) const {
        const const_iterator it = lower_bound(key);
        return it != end() && it->first == key ? it : end();
    }
    std::size_t count(double key) const { return find(key) != end() ? 1 : 0; }

    // Makes the value of key from args unless key is present. Returns the
    // element of key and whether it was inserted.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(double key, Args&&... args) {
        if (!items_.empty() && !(items_.back().first < key)) {
            if (items_.back().first == key) return {items_.end() - 1, false};
            const iterator at = std::lower_bound(items_.begin(), items_.end(), key, key_less);
            if (at->first == key) return {at, false};
            return {items_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                                   std::forward_as_tuple(std::forward<Args>(args)...)),
                    true};
        }
        items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                            std::forward_as_tuple(std::forward<Args>(args)...));
        return {items_.end() - 1, true};
    }

private:
    static bool key_less(const value_type& item, double key) { return item.first < key; }

    std::vector<value_type> items_;
};

// Coefficients at one angle of attack.
class data_aoa {
public:
    data_aoa() = default;
    data_aoa(double cl, double cd) : cl_(cl), cd_(cd) {}
    double cl() const { return cl_; }
    double cd() const { return cd_; }

private:
    double cl_ = 0;
    double cd_ = 0;
};

// The table of one Reynolds number, keyed by angle of attack in degrees.
class data_rnr {
public:
    data_rnr();
    data_rnr(double aoa, const data_aoa& values);
    // A copy's read cursor stands on its first entry; a move keeps it.
    data_rnr(const data_rnr& other);
    data_rnr& operator=(const data_rnr& other);
    data_rnr(data_rnr&& other) noexcept;
    data_rnr& operator=(data_rnr&& other) noexcept;

    int add_data(double aoa, double cl, double cd);
    int get_cl_cd(double aoa, double& cl, double& cd) const;
    // The same, its search starting from hint (see sorted_table::lower_bound).
    int get_cl_cd(double aoa, double& cl, double& cd, std::size_t& hint) const;
    int rewind();
    int read_aoa_cl_cd(double& aoa, double& cl, double& cd);
    // Room for n entries, so that adding up to n of them allocates nothing.
    void reserve(std::size_t n) { entries_.reserve(n); }

    const sorted_table<data_aoa>& entries() const { return entries_; }

private:
    sorted_table<data_aoa> entries_;
    std::size_t cursor_ = 0;  // index into entries_; its size is the end position
};

// Reports the Reynolds number step (1-based) of a running polar generation.
using polar_progress = std::function<void(int step, int steps)>;

class polar;
struct job_polar;
class file_store;

// What makes polars from an airfoil's contour: the XFOIL driver
// (xfoil/xfoil.h). polar::create hands its job to one.
class polar_maker {
public:
    virtual ~polar_maker() = default;
    // Adds the points of every Reynolds number step of job to target
    // (job.save_to is not used). Returns 0 when every step was added, 1
    // otherwise.
    virtual int make(const job_polar& job, polar& target, const polar_progress& progress) const = 0;
};

// A polar loaded from a file shares the file's tables with every other polar
// loaded from the unchanged file, and a copied polar shares its original's;
// the first change made to one of them gives it tables of its own.
class polar {
public:
    using table_set = sorted_table<data_rnr>;

    polar() = default;
    explicit polar(const std::string& filename);

    // Where the searches of a lookup ended: a lookup given the hint of the
    // previous one starts from there, which saves time when the requests
    // change little, as during an iteration; the answers are the same.
    struct lookup_hint {
        std::size_t re = table_set::no_hint;
        std::size_t aoa_lo = table_set::no_hint;
        std::size_t aoa_hi = table_set::no_hint;
    };

    int add_data(double re, double aoa, double cl, double cd);
    int get_cl_cd(double re, double aoa, double& cl, double& cd) const;
    int get_cl_cd(double re, double aoa, double& cl, double& cd, lookup_hint& hint) const;
    int clear();

    int save(const std::string& filename);
    // Reads the file through the store's parsed files; without one, reads it.
    int load(const std::string& filename, file_store& files);
    int load(const std::string& filename);

    // Runs the maker (XFOIL: xfoil_polar_maker) for every Reynolds number
    // step and adds what it delivers. Returns 0 when every step was added, 1
    // otherwise.
    int create(const std::string& coordinates_file, int panels, double le_te, double ncrit,
               int iterations, double rnr_from, int rnr_steps, double rnr_to, double aoa_from,
               double aoa_to_pos, double aoa_to_neg, double aoa_inc, const polar_maker& maker,
               const polar_progress& progress = polar_progress());

    const table_set& tables() const { return tables_ ? *tables_ : no_tables(); }
    // The tables as shared: while a holder keeps them, no change to this
    // polar changes them (the change gives it tables of its own), and no
    // other tables take their place in memory. Null without tables.
    std::shared_ptr<const table_set> shared_tables() const { return tables_; }

private:
    static const table_set& no_tables();
    static std::shared_ptr<const table_set> parse(const std::string& text);
    // The tables, made this polar's own first if they are shared.
    table_set& own_tables();

    std::shared_ptr<const table_set> tables_;  // none: no tables
};

// The lookups with a hint are inline: the solver makes one per pass.

inline int data_rnr::get_cl_cd(double aoa, double& cl, double& cd, std::size_t& hint) const {
    if (!std::isfinite(aoa)) return 1;
    auto hi = entries_.lower_bound(aoa, hint);
    if (hi == entries_.end()) return 1;  // above the largest angle, or no entries
    if (hi->first == aoa) {
        cl = hi->second.cl();
        cd = hi->second.cd();
        return 0;
    }
    if (hi == entries_.begin()) return 1;  // below the smallest angle
    auto lo = std::prev(hi);
    double f = (aoa - lo->first) / (hi->first - lo->first);
    cl = lo->second.cl() + f * (hi->second.cl() - lo->second.cl());
    cd = lo->second.cd() + f * (hi->second.cd() - lo->second.cd());
    return 0;
}

inline int polar::get_cl_cd(double re, double aoa, double& cl, double& cd,
                            lookup_hint& hint) const {
    if (!std::isfinite(re)) return 1;
    const table_set& tables = this->tables();
    auto hi = tables.lower_bound(re, hint.re);
    if (hi == tables.end()) return 1;  // above the largest Reynolds number, or no tables
    if (hi->first != re && hi == tables.begin()) return 1;  // below the smallest
    if (!std::isfinite(aoa)) return 2;
    if (hi->first == re) return hi->second.get_cl_cd(aoa, cl, cd, hint.aoa_hi) == 0 ? 0 : 2;
    auto lo = std::prev(hi);
    double cl_lo, cd_lo, cl_hi, cd_hi;
    if (lo->second.get_cl_cd(aoa, cl_lo, cd_lo, hint.aoa_lo) != 0) return 2;
    if (hi->second.get_cl_cd(aoa, cl_hi, cd_hi, hint.aoa_hi) != 0) return 2;
    double g = (re - lo->first) / (hi->first - lo->first);
    cl = cl_lo + g * (cl_hi - cl_lo);
    cd = cd_lo + g * (cd_hi - cd_lo);
    return 0;
}

#endif
