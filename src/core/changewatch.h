// What a batch asks of a file watch: to be told with one look that none of
// the files it watches has changed. The watch itself (platform/filewatch.h)
// is the operating system's; the model sees only this.
#ifndef TWIRLO_CHANGEWATCH_H
#define TWIRLO_CHANGEWATCH_H

#include <cstdint>
#include <string>

class change_watch {
public:
    virtual ~change_watch() = default;

    // Starts watching filename. False when the watch could not tell every
    // change of what the name gives: the file is then to be looked at.
    virtual bool add(const std::string& filename) = 0;

    // The number of changes noticed so far: a count that stays the same
    // between two moments means that no watched file changed in between.
    virtual std::uint64_t changes() = 0;
};

#endif
