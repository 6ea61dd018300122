// SPDX-License-Identifier: MIT
#include "AdifFiller.h"

#include "AdiStreamReader.h"

#include <string>

namespace {

// The filled log as it is written: the part's bytes copied up to an offset, new text between.
class Output
{
public:
    // Pending output is handed to write once it reaches 1 MiB, so write gets large pieces rather
    // than one per field.
    static constexpr size_t Block = size_t(1) << 20;
    explicit Output(const AdifFiller::Write &write) : m_write(write) { m_text.reserve(Block + Block / 4); }
    // Offsets of a new part count from its own start, and the reader begins each part where the
    // last partRead stopped, so copying restarts at 0 without repeating or losing a byte.
    void startPart(std::string_view part)
    {
        m_part = part;
        m_copied = 0;
    }
    void copyTo(size_t offset)
    {
        // Takes the bytes between the last offset copied or skipped to and offset; within a part
        // offsets must never go backwards, since the length is their difference.
        const std::string_view bytes = m_part.substr(m_copied, offset - m_copied);
        m_copied = offset;
        if (bytes.size() >= Block) { // a field of megabytes goes out as it is, not copied once more
            flush();
            // Pending text goes out first, so the bytes keep the log's order.
            m_write(bytes);
            return;
        }
        m_text.append(bytes);
        if (m_text.size() >= Block)
            flush();
    }
    void skipTo(size_t offset) { m_copied = offset; } // what is replaced
    void append(std::string_view text) { m_text += text; }
    void flush()
    {
        if (!m_text.empty())
            m_write(m_text);
        m_text.clear();
    }
    std::string_view part() const { return m_part; }

private:
    // Refers to the caller's write function, which must outlive this Output; in fill it lives for
    // the whole call.
    const AdifFiller::Write &m_write;
    std::string m_text;
    std::string_view m_part;
    size_t m_copied = 0;
};

} // namespace

// One log run through: each record's edits written into the copy, its events told and counted.
class AdifFiller::Run : public AdiStreamReader::Handler
{
public:
    Run(FillRules &rules, const Write &write, const Tell &tell)
        : m_rules(rules), m_write(write), m_tell(tell), m_out(write)
    {}
    const Summary &summary() const { return m_summary; }
    void finish() { m_out.flush(); }

    void part(std::string_view text) override { m_out.startPart(text); }
    // Copies the part's untouched tail up to where the reader stopped; the next part starts there,
    // so a cut record is copied once, whole, from the next part.
    void partRead(size_t offset) override { m_out.copyTo(offset); }
    void rest(std::string_view bytes) override
    {
        // Pending text goes out first, so the bytes after the data's end follow the log in order.
        m_out.flush();
        m_write(bytes);
    }
    void record(const AdiReader::Record &record) override
    {
        // The header is never edited: its bytes go out with the next copy.
        if (record.header)
            return;
        // The edits stay valid only until the next editsOf, so they are used up here, before the
        // next record comes.
        const FillRules::Edits &edits = m_rules.editsOf(record);
        for (const FillEvent &event : edits.events)
            m_tell(event);
        write(record, edits);
        count(edits);
    }

private:
    void write(const AdiReader::Record &record, const FillRules::Edits &edits)
    {
        // Replacements come in the record's order because copyTo only moves forward. For <CQZ:1>5
        // at offset 0 replaced by 14: copy "<CQZ:", write "2", skip the old digit, copy ">", write
        // "14", skip the "5".
        for (const auto &[index, value] : edits.replaced) {
            const AdiReader::Field &field = record.fields[index];
            m_out.copyTo(field.length);
            m_out.append(value->length);
            m_out.skipTo(field.length + field.lengthSize);
            m_out.copyTo(field.data);
            m_out.append(value->value);
            m_out.skipTo(field.data + field.value.size());
        }
        if (!edits.added.empty()) {
            // Set apart as the last field is from <EOR>: by its blanks, or by a space after text.
            const AdiReader::Field &last = record.fields.back();
            const size_t lastEnd = last.data + last.value.size();
            std::string_view separator = m_out.part().substr(lastEnd, record.endTag - lastEnd);
            // For example, "\r\n" before <EOR> is repeated after each added field, and any other
            // text gives one space. A field right against <EOR> gives an empty separator.
            if (separator.find_first_not_of(" \t\r\n") != std::string_view::npos)
                separator = " ";
            m_out.copyTo(record.endTag);
            for (const FillRules::Value *value : edits.added) {
                m_out.append(value->field);
                m_out.append(separator);
            }
        }
    }

    void count(const FillRules::Edits &edits)
    {
        using Outcome = FillRules::Edits::Outcome;
        // Each record counts once in records and in exactly one outcome; withoutDxcc is counted
        // besides that.
        ++m_summary.records;
        switch (edits.outcome) {
        case Outcome::WithoutCall:
            ++m_summary.withoutCall;
            break;
        case Outcome::NotResolved:
            ++m_summary.notResolved;
            break;
        case Outcome::Unchanged:
            ++m_summary.unchanged;
            break;
        case Outcome::Filled:
            ++m_summary.filled;
            break;
        case Outcome::Changed:
            ++m_summary.changed;
            break;
        }
        if (edits.withoutDxcc)
            ++m_summary.withoutDxcc;
    }

    FillRules &m_rules;
    const Write &m_write;
    const Tell &m_tell;
    Output m_out;
    Summary m_summary;
};

AdifFiller::AdifFiller(const CallResolver &resolver, bool overwrite)
    : m_rules(resolver, overwrite), m_readBlock(size_t(1) << 20)
{}

AdifFiller::Summary AdifFiller::fill(std::FILE *log, const QString &logName, const Write &write, const Tell &tell)
{
    Run run(m_rules, write, tell);
    AdiStreamReader(log, logName, m_readBlock).read(run);
    // Pending output goes out only when reading finishes; if read throws, it is never written.
    run.finish();
    return run.summary();
}
