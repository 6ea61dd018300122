// SPDX-License-Identifier: MIT
// prefixbook-cli adif: what it fills in and replaces, every other byte kept, its report and
// summary, the malformed logs it refuses without leaving an output behind, and what its outputs
// leave of the files that were there, through redirections and interruptions.
#include "AdifFiller.h"
#include "AdifLog.h"
#include "AdifReport.h"
#include "CallResolver.h"
#include "CliRun.h"
#include "Error.h"
#include "CountryFileTable.h"
#include "FileContents.h"
#include "PlaceRowReader.h"
#include "ProcessTree.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A log of the kinds of records the filler meets: mixed-case names, a type indicator, a user-defined
// field, application fields, text between fields and lines, a record without CALL and one whose
// CALL resolves to nothing.
const QByteArray MixedLog = "Exported by hand <from a test>\r\n"
                            "<ADIF_VER:5>3.1.0 <USERDEF1:8:N>QRP_WATT\r\n"
                            "<EOH>\r\n"
                            "<Call:5>w1abc <qso_date:8:D>20240102 <QRP_WATT:1>5 <EOR>\r\n"
                            "<CALL:8>DL1ABC/P\r\n<DXCC:3>999\r\n<cqz:0>\r\n<APP_LOG_X:3>abc\r\n<EOR>\r\n"
                            "<CALL:4>3Y0J <Country:6>Bouvet <DXCC:2>24 <CQZ:2>38 <ITUZ:2>67 <CONT:2>af a note <eor>\r\n"
                            "<CALL:8>K1ABC/MM <CQZ:2>99 <EOR>\r\n"
                            "<BAND:3>40M <EOR>\r\n"
                            "<CALL:5>QQ1QQ<EOR>\r\n";

// A record whose zone is changed with --overwrite and the rest filled in, for the runs of the
// program itself; the same record cut short.
const AdifLog::Fields UnitedStates = {{"DXCC", "291"}, {"COUNTRY", "United States"}, {"ITUZ", "8"}, {"CONT", "NA"}};
const QByteArray GoodLog = AdifLog::record({{"CALL", "W1ABC"}, {"CQZ", "4"}});
const QByteArray FilledLog = AdifLog::record(AdifLog::Fields{{"CALL", "W1ABC"}, {"CQZ", "4"}} + UnitedStates);
const QByteArray OverwrittenLog = AdifLog::record(AdifLog::Fields{{"CALL", "W1ABC"}, {"CQZ", "5"}} + UnitedStates);
const QByteArray ChangeReport = "record 1, W1ABC, CQZ: 4 \u2192 5\n";
const QByteArray BadLog = GoodLog + "<CALL:5>W1AB";
const QString BadLogError = u"record 2, byte offset 29: the data of CALL runs past the end of the log"_s;
const QString FilledSummary =
    u"1 record read: 1 filled, 0 changed, 0 unchanged, 0 left alone (0 without CALL, 0 not resolved)\n"_s;
const QString ChangedSummary =
    u"1 record read: 0 filled, 1 changed, 0 unchanged, 0 left alone (0 without CALL, 0 not resolved)\n"_s;

// What a folder holds: each entry's name, hidden ones too, with its bytes (a link's are those of the
// file it names).
using Files = QMap<QString, QByteArray>;

Files filesIn(const QString &folder)
{
    Files files;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        files.insert(name, contents(QDir(folder).filePath(name)));
    return files;
}

struct stat statusOf(const QString &fileName)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(fileName).constData(), &status);
    return status;
}

// A log of tens of MB whose first record gets a change reported, and the log filled with --overwrite:
// big enough that the program is caught writing it.
const QByteArray &bigLog(bool filled)
{
    static const auto logs = [] {
        // What the program adds to each record, in the order it writes the fields.
        const AdifLog::Fields filledUs = {
            {"DXCC", "291"}, {"COUNTRY", "United States"}, {"CQZ", "5"}, {"ITUZ", "8"}, {"CONT", "NA"}};
        const AdifLog::Fields filledDl = {
            {"DXCC", "230"}, {"COUNTRY", "Fed. Rep. of Germany"}, {"CQZ", "14"}, {"ITUZ", "28"}, {"CONT", "EU"}};
        QByteArray log = GoodLog, expected = OverwrittenLog;
        for (int i = 0; i < 400000; ++i) {
            const QByteArray call = (i % 2 ? "W" : "DL") + QByteArray::number(i % 4 + 1) + "ABC";
            const AdifLog::Fields read = {{"CALL", call}, {"BAND", "20M"}};
            log += AdifLog::record(read);
            expected += AdifLog::record(read + (i % 2 ? filledUs : filledDl));
        }
        return std::pair{log, expected};
    }();
    return filled ? logs.second : logs.first;
}

} // namespace

class TestAdif : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fillsOnlyWhatIsMissing();
    void overwriteReplacesAndReports();
    void reportToFile();
    void nothingToFillComesBackIdentical_data();
    void nothingToFillComesBackIdentical();
    void malformedLogLeavesNoOutput_data();
    void malformedLogLeavesNoOutput();
    void endOfDataMarkers_data();
    void endOfDataMarkers();
    void recordsThatContradictThemselves_data();
    void recordsThatContradictThemselves();
    void tableWithoutDxccNumbers();
    void largeLogAcrossBlocks();
    void recordLargerThanABlock();
    void errorFarIntoTheLog();
    void anyCutBetweenReadsGivesTheSameLog_data();
    void anyCutBetweenReadsGivesTheSameLog();
    void outputsLeaveOtherFilesAlone_data();
    void outputsLeaveOtherFilesAlone();
    void interruptedRunLeavesFilesAsTheyWere_data();
    void interruptedRunLeavesFilesAsTheyWere();

private:
    CliRun adif(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return CliRun(QStringList{u"adif"_s, u"--table"_s, m_table->path()} + arguments, input);
    }
    std::unique_ptr<CountryFileTable> m_table;
};

void TestAdif::initTestCase()
{
    m_table = std::make_unique<CountryFileTable>(QStringList{u"K"_s, u"DL"_s, u"3Y/b"_s});
}

void TestAdif::fillsOnlyWhatIsMissing()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(u"in.adi"_s), out = dir.filePath(u"out.adi"_s);
    QVERIFY(writeFile(in, MixedLog));
    const CliRun run = adif({in, out});
    QCOMPARE(run.exitCode, 1); // QQ1QQ did not resolve
    // Added fields are set apart as the record's last field is; an empty one is filled in place,
    // a value is kept; /MM is DXCC 0 and nothing else.
    QCOMPARE(contents(out),
             QByteArray("Exported by hand <from a test>\r\n"
                        "<ADIF_VER:5>3.1.0 <USERDEF1:8:N>QRP_WATT\r\n"
                        "<EOH>\r\n"
                        "<Call:5>w1abc <qso_date:8:D>20240102 <QRP_WATT:1>5 <DXCC:3>291 <COUNTRY:13>United States "
                        "<CQZ:1>5 <ITUZ:1>8 <CONT:2>NA <EOR>\r\n"
                        "<CALL:8>DL1ABC/P\r\n<DXCC:3>999\r\n<cqz:2>14\r\n<APP_LOG_X:3>abc\r\n"
                        "<COUNTRY:20>Fed. Rep. of Germany\r\n<ITUZ:2>28\r\n<CONT:2>EU\r\n<EOR>\r\n"
                        "<CALL:4>3Y0J <Country:6>Bouvet <DXCC:2>24 <CQZ:2>38 <ITUZ:2>67 <CONT:2>af a note <eor>\r\n"
                        "<CALL:8>K1ABC/MM <CQZ:2>99 <DXCC:1>0 <EOR>\r\n"
                        "<BAND:3>40M <EOR>\r\n"
                        "<CALL:5>QQ1QQ<EOR>\r\n"));
    QCOMPARE(run.err, u"record 6, QQ1QQ: not resolved\n"
                      "6 records read: 3 filled, 0 changed, 1 unchanged, 2 left alone (1 without CALL, 1 not "
                      "resolved)\n"_s);
    QCOMPARE(contents(in), MixedLog);
}

void TestAdif::overwriteReplacesAndReports()
{
    const CliRun run = adif({u"--overwrite"_s}, MixedLog);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.output.contains("<CALL:8>DL1ABC/P\r\n<DXCC:3>230\r\n<cqz:2>14\r\n"));
    // Equal values are no change: the continent without regard to case, numbers by value.
    QVERIFY(run.output.contains("<CALL:4>3Y0J <Country:6>Bouvet <DXCC:2>24 <CQZ:2>38 <ITUZ:2>67 <CONT:2>af a note"));
    // A ship at sea keeps no zones of a land entity: replaced, they are emptied.
    QVERIFY(run.output.contains("<CALL:8>K1ABC/MM <CQZ:0> <DXCC:1>0 <EOR>"));
    QCOMPARE(run.err, u"record 2, DL1ABC/P, DXCC: 999 \u2192 230\n"
                      "record 4, K1ABC/MM, CQZ: 99 \u2192 (empty)\n"
                      "record 6, QQ1QQ: not resolved\n"
                      "6 records read: 1 filled, 2 changed, 1 unchanged, 2 left alone (1 without CALL, 1 not "
                      "resolved)\n"_s);
}

void TestAdif::reportToFile()
{
    QTemporaryDir dir;
    const QString report = dir.filePath(u"changes.txt"_s);
    const CliRun run = adif({u"--overwrite"_s, u"--report"_s, report},
                            "<CALL:5>W1ABC <CQZ:1>4 <ITUZ:1>7 <EOR><CALL:5>W1XYZ <cont:2>EU <EOR>");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(contents(report)), u"record 1, W1ABC, CQZ: 4 \u2192 5\n"
                                                  "record 1, W1ABC, ITUZ: 7 \u2192 8\n"
                                                  "record 2, W1XYZ, CONT: EU \u2192 NA\n"_s);
    QCOMPARE(run.err, u"2 records read: 0 filled, 2 changed, 0 unchanged, 0 left alone (0 without CALL, 0 not "
                      "resolved)\n"_s);
}

void TestAdif::nothingToFillComesBackIdentical_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // the same for a run to a file, through a pipe and redirected

    const QString noRecords =
        u"0 records read: 0 filled, 0 changed, 0 unchanged, 0 left alone (0 without CALL, 0 not resolved)\n"_s;
    const QString oneUnchanged =
        u"1 record read: 0 filled, 0 changed, 1 unchanged, 0 left alone (0 without CALL, 0 not resolved)\n"_s;
    QTest::newRow("empty") << QByteArray() << 0 << noRecords;
    QTest::newRow("header only") << QByteArray("ADIF log\n<ADIF_VER:5>3.1.0\n<EOH>\n") << 0 << noRecords;
    QTest::newRow("blanks only") << QByteArray(" \r\n\t\r\n") << 0 << noRecords;
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF\r\n") << 0 << noRecords;
    QTest::newRow("complete records") << QByteArray(
        "header\n<EOH>\n<CALL:5>W1ABC<DXCC:3>291<COUNTRY:13>United States<CQZ:1>5<ITUZ:1>8<CONT:2>NA"
        "<EOR>\n") << 0 << oneUnchanged;
    QTest::newRow("other values kept") << QByteArray(
        "<call:6>dl1abc <dxcc:4>0230 <country:7>Germany <cqz:2>15 <ituz:2>28 <cont:2>eu <EOR> trailing "
        "text") << 0 << oneUnchanged;
    // Nothing resolved is a run that did not do all it was asked: exit code 1.
    QTest::newRow("no CALL, no place")
        << QByteArray(
               "<BAND:3>20M <EOR>\n<CALL:0><EOR>\n<CALL:3>   <EOR>\n<CALL:8>W1ABC//P <EOR>\n<CALL:5>QQ1QQ <EOR>\n")
        << 1
        << u"record 4, W1ABC//P: not resolved\n"
           "record 5, QQ1QQ: not resolved\n"
           "5 records read: 0 filled, 0 changed, 0 unchanged, 5 left alone (3 without CALL, 2 not resolved)\n"_s;
    QTest::newRow("data with signs") << QByteArray(
        "<CALL:5>W1ABC <DXCC:3>291 <COUNTRY:2>US <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA <COMMENT:21><EOR> in "
        "<data> <x:1> <NOTES_INTL:5>\xc3\xa9t\xc3\xa9 <EOR>")
                                     << 0 << oneUnchanged;
    QTest::newRow("type indicators and user fields")
        << QByteArray("<USERDEF1:3:S>RIG <EOH><CALL:5:S>W1ABC <DXCC:3:E>291 <COUNTRY:2:S>US <CQZ:1:N>5 <ITUZ:1:N>8 "
                      "<CONT:2:E>NA <RIG:6>IC-705 <APP_X_Y:2:S>ab <EOR>")
        << 0 << oneUnchanged;
}

void TestAdif::nothingToFillComesBackIdentical()
{
    QFETCH(QByteArray, log);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString in = dir.filePath(u"in.adi"_s), out = dir.filePath(u"out.adi"_s);
    QVERIFY(writeFile(in, log));
    const CliRun toFile = adif({in, out});
    QCOMPARE(toFile.err, err);
    QCOMPARE(toFile.exitCode, exitCode);
    QCOMPARE(contents(out), log);
    QVERIFY(toFile.output.isEmpty());

    const CliRun throughPipe = adif({}, log);
    QCOMPARE(throughPipe.err, err);
    QCOMPARE(throughPipe.exitCode, exitCode);
    QCOMPARE(throughPipe.output, log);

    // Standard input and output redirected to files.
    const QString redirectedOut = dir.filePath(u"redirected.adi"_s);
    std::FILE *redirectedIn = std::fopen(QFile::encodeName(in).constData(), "r");
    std::FILE *redirected = std::fopen(QFile::encodeName(redirectedOut).constData(), "w");
    QVERIFY(redirectedIn && redirected);
    const CliRun fromRedirection(QStringList{u"adif"_s, u"--table"_s, m_table->path()}, redirectedIn, redirected);
    std::fclose(redirectedIn);
    std::fclose(redirected);
    QCOMPARE(fromRedirection.err, err);
    QCOMPARE(fromRedirection.exitCode, exitCode);
    QCOMPARE(contents(redirectedOut), log);
}

void TestAdif::malformedLogLeavesNoOutput_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("error"); // after "prefixbook-cli: IN: "
    QTest::newRow("length past the end")
        << QByteArray("<CALL:5>W1ABC <EOR>\n<CALL:5>W1AB")
        << u"record 2, byte offset 20: the data of CALL runs past the end of the log"_s;
    QTest::newRow("huge length") << QByteArray("<CALL:5>W1ABC <NOTES:99999999999999999999999>x<EOR>")
                                 << u"record 1, byte offset 14: the data of NOTES runs past the end of the log"_s;
    QTest::newRow("missing <EOR>") << QByteArray("<CALL:5>W1ABC <EOR>\n<CALL:5>DL1AB <BAND:3>20M\n")
                                   << u"record 2, byte offset 20: the record has no <EOR>"_s;
    QTest::newRow("length no number") << QByteArray("<CALL:5>W1ABC <EOR><CALL:x5>W1ABC <EOR>")
                                      << u"record 2, byte offset 19: the length of CALL is no number"_s;
    QTest::newRow("empty length") << QByteArray("<CALL:>W1ABC <EOR>")
                                  << u"record 1, byte offset 0: the length of CALL is no number"_s;
    QTest::newRow("negative length") << QByteArray("<CALL:-5>W1ABC <EOR>")
                                     << u"record 1, byte offset 0: the length of CALL is no number"_s;
    QTest::newRow("field without length")
        << QByteArray("<CALL>W1ABC <EOR>") << u"record 1, byte offset 0: CALL has no length"_s;
    QTest::newRow("binary junk") << QByteArray("<CALL:5>W1ABC <EOR>\n\x00\x01\x02\x03", 24)
                                 << u"record 2, byte offset 20: binary data"_s;
    QTest::newRow("binary junk in the header")
        << QByteArray("header\x07\n<EOH>") << u"header, byte offset 6: binary data"_s;
    QTest::newRow("stray <") << QByteArray("<CALL:5>W1ABC < 5 watts <EOR>")
                             << u"record 1, byte offset 14: a malformed field name"_s;
    QTest::newRow("tag past the end") << QByteArray("<CALL:5>W1ABC <EOR><CALL:5")
                                      << u"record 2, byte offset 19: a tag that runs past the end of the log"_s;
    QTest::newRow("a second header") << QByteArray("h<EOH><CALL:5>W1ABC<EOR><EOH>")
                                     << u"record 2, byte offset 24: a second header (<EOH>)"_s;
    // The ends of data that loggers write count between records only.
    QTest::newRow("LoTW's end inside a record") << QByteArray("<CALL:5>W1ABC <EOR>\n<CALL:5>W1ABC <APP_LoTW_EOF> <EOR>")
                                                << u"record 2, byte offset 34: APP_LoTW_EOF has no length"_s;
    QTest::newRow("Ctrl+Z inside a record")
        << QByteArray("<CALL:5>W1ABC <EOR>\n<CALL:5>W1ABC \x1A<EOR>") << u"record 2, byte offset 34: binary data"_s;
    const QString notAdif = u"not an ADIF log: it has no <EOH> and no <EOR>"_s;
    QTest::newRow("plain text") << QByteArray("nothing logged yet\n") << notAdif;
    QTest::newRow("Cabrillo") << QByteArray("START-OF-LOG: 3.0\nCALLSIGN: W1ABC\n"
                                            "QSO:  7004 CW 2024-01-02 1200 W1ABC 599 05 DL1ABC 599 14\nEND-OF-LOG:\n")
                              << notAdif;
    QTest::newRow("text with a stray <") << QByteArray("a < b\n") << notAdif;
    QTest::newRow("text, then LoTW's end") << QByteArray("text\n<APP_LoTW_EOF>\n") << notAdif;
    const QString adx = u"an ADX log (ADIF as XML); adif reads ADIF's ADI form: export the log as .adi"_s;
    QTest::newRow("ADX") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX><HEADER>") << adx;
    QTest::newRow("ADX after a byte-order mark and blanks") << QByteArray("\xEF\xBB\xBF\r\n<adx>\n<RECORDS>") << adx;
}

void TestAdif::malformedLogLeavesNoOutput()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString in = dir.filePath(u"in.adi"_s), out = dir.filePath(u"out.adi"_s);
    QVERIFY(writeFile(in, log));
    const CliRun toNewFile = adif({in, out});
    QCOMPARE(toNewFile.exitCode, 2);
    QCOMPARE(toNewFile.err, u"prefixbook-cli: %1: %2\n"_s.arg(in, error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"in.adi"_s});
    // An existing output stays as it was, as does the input written over.
    QVERIFY(writeFile(out, "an older log"));
    QCOMPARE(adif({in, out}).exitCode, 2);
    QCOMPARE(contents(out), QByteArray("an older log"));
    QCOMPARE(adif({in, in}).exitCode, 2);
    QCOMPARE(contents(in), log);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"in.adi"_s, u"out.adi"_s}));
    // Through a pipe nothing is written either.
    const CliRun throughPipe = adif({}, log);
    QCOMPARE(throughPipe.exitCode, 2);
    QCOMPARE(throughPipe.err, u"prefixbook-cli: standard input: %1\n"_s.arg(error));
    QVERIFY(throughPipe.output.isEmpty());
}

void TestAdif::endOfDataMarkers_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("filled");
    QTest::addColumn<QByteArray>("rest"); // after the end of the data, kept as it is
    // As LoTW writes a report: a header of text and fields, records, the marker and a line after it.
    const QByteArray lotwHeader = "ARRL Logbook of the World Status Report\n"
                                  "Generated at 2026-12-01 10:00:00\n"
                                  "for w1abc\n"
                                  "Query:\n    QSL ONLY: YES\n\n"
                                  "<PROGRAMID:4>LoTW\n<APP_LoTW_LASTQSL:19>2026-11-30 09:12:44\n"
                                  "<APP_LoTW_NUMREC:1>2\n\n<eoh>\n\n";
    const QByteArray lotwRecord1 = "<APP_LoTW_OWNCALL:5>W1ABC\n<STATION_CALLSIGN:5>W1ABC\n<CALL:6>DL1ABC\n"
                                   "<BAND:3>20M\n<MODE:2>CW\n<QSO_DATE:8>20261105\n<QSL_RCVD:1>Y\n";
    const QByteArray lotwRecord2 = "<CALL:4>3Y0J\n<BAND:3>40M\n<MODE:3>FT8\n<QSO_DATE:8>20261107\n<QSL_RCVD:1>Y\n";
    const QByteArray rest = "<APP_LoTW_EOF>\n<CALL:5>W1XYZ <EOR> and text \x01 not read\n";
    QTest::newRow("LoTW report")
        << lotwHeader + lotwRecord1 + "<eor>\n\n" + lotwRecord2 + "<eor>\n\n" + rest
        << lotwHeader + lotwRecord1
               + "<DXCC:3>230\n<COUNTRY:20>Fed. Rep. of Germany\n<CQZ:2>14\n<ITUZ:2>28\n<CONT:2>EU\n<eor>\n\n"
               + lotwRecord2 + "<DXCC:2>24\n<COUNTRY:6>Bouvet\n<CQZ:2>38\n<ITUZ:2>67\n<CONT:2>AF\n<eor>\n\n"
        << rest;
    QTest::newRow("LoTW report without QSLs") << lotwHeader + "<APP_LoTW_EOF>\n"
                                              << lotwHeader << QByteArray("<APP_LoTW_EOF>\n");
    QTest::newRow("Ctrl+Z after the last record")
        << QByteArray("<CALL:5>W1ABC <EOR>\r\n\x1A")
        << QByteArray("<CALL:5>W1ABC <DXCC:3>291 <COUNTRY:13>United States <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA <EOR>\r\n")
        << QByteArray("\x1A");
    QTest::newRow("Ctrl+Z, then anything") << QByteArray("<EOH>\x1A\x00<CALL:5>W1ABC <EOR>", 26) << QByteArray("<EOH>")
                                           << QByteArray("\x1A\x00<CALL:5>W1ABC <EOR>", 21);
}

// The filled log, then whatever followed the end of the data byte for byte, also when that is
// more than the reader takes at a time.
void TestAdif::endOfDataMarkers()
{
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, filled);
    QFETCH(QByteArray, rest);
    const CliRun run = adif({}, log);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, filled + rest);

    const QByteArray longRest = rest + QByteArray(3 << 20, '\x1A');
    const CliRun longer = adif({}, log + longRest.mid(rest.size()));
    QCOMPARE(longer.exitCode, 0);
    QVERIFY(longer.output == filled + longRest);
}

void TestAdif::recordsThatContradictThemselves_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("filled");
    QTest::addColumn<QString>("report");
    const QByteArray us = "<DXCC:3>291 <COUNTRY:13>United States <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA ";
    QTest::newRow("a second CALL") << false << QByteArray("<CALL:5>W1ABC <CALL:6>DL1ABC <EOR>")
                                   << "<CALL:5>W1ABC <CALL:6>DL1ABC " + us + "<EOR>"
                                   << u"record 1, W1ABC: a second CALL, DL1ABC; the first decides\n"_s;
    QTest::newRow("the same CALL twice") << false << QByteArray("<CALL:5>W1ABC <call:5>w1abc <EOR>")
                                         << "<CALL:5>W1ABC <call:5>w1abc " + us + "<EOR>" << QString();
    QTest::newRow("two values, kept") << false << QByteArray("<CALL:5>W1ABC <DXCC:3>291 <CQZ:1>5 <DXCC:3>110 <EOR>")
                                      << QByteArray("<CALL:5>W1ABC <DXCC:3>291 <CQZ:1>5 <DXCC:3>110 "
                                                    "<COUNTRY:13>United States <ITUZ:1>8 <CONT:2>NA <EOR>")
                                      << u"record 1, W1ABC, DXCC: given twice, 291 and 110\n"_s;
    QTest::newRow("a blank beside a value stays blank")
        << false << QByteArray("<CALL:5>W1ABC <CQZ:0> " + us + "<EOR>")
        << QByteArray("<CALL:5>W1ABC <CQZ:0> " + us + "<EOR>") << QString();
    QTest::newRow("two values, both replaced")
        << true << QByteArray("<CALL:5>W1ABC <CQZ:1>4 <CQZ:0> <CQZ:2>05 <EOR>")
        << QByteArray("<CALL:5>W1ABC <CQZ:1>5 <CQZ:1>5 <CQZ:2>05 <DXCC:3>291 <COUNTRY:13>United States <ITUZ:1>8 "
                      "<CONT:2>NA <EOR>")
        << u"record 1, W1ABC, CQZ: given twice, 4 and 05\nrecord 1, W1ABC, CQZ: 4 \u2192 5\n"_s;
    QTest::newRow("maritime mobile with a land entity's place")
        << true
        << QByteArray("<CALL:8>K1ABC/MM <DXCC:3>291 <COUNTRY:13>United States <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA "
                      "<EOR>")
        << QByteArray("<CALL:8>K1ABC/MM <DXCC:1>0 <COUNTRY:0> <CQZ:0> <ITUZ:0> <CONT:0> <EOR>")
        << u"record 1, K1ABC/MM, DXCC: 291 \u2192 0\nrecord 1, K1ABC/MM, COUNTRY: United States \u2192 (empty)\n"
           "record 1, K1ABC/MM, CQZ: 5 \u2192 (empty)\nrecord 1, K1ABC/MM, ITUZ: 8 \u2192 (empty)\n"
           "record 1, K1ABC/MM, CONT: NA \u2192 (empty)\n"_s;
    QTest::newRow("maritime mobile, not overwritten")
        << false << QByteArray("<CALL:8>K1ABC/AM <CQZ:1>5 <EOR>")
        << QByteArray("<CALL:8>K1ABC/AM <CQZ:1>5 <DXCC:1>0 <EOR>") << QString();
}

// A record never ends up saying two things: what it says twice is reported, and what is written
// agrees with itself.
void TestAdif::recordsThatContradictThemselves()
{
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, filled);
    QFETCH(QString, report);
    QTemporaryDir dir;
    const QString reportFile = dir.filePath(u"report.txt"_s);
    QStringList arguments{u"--report"_s, reportFile};
    if (overwrite)
        arguments << u"--overwrite"_s;
    const CliRun run = adif(arguments, log);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, filled);
    QCOMPARE(QString::fromUtf8(contents(reportFile)), report);
}

void TestAdif::tableWithoutDxccNumbers()
{
    // As a cty.dat imported into a new table leaves it: every entity without its number.
    QTemporaryDir dir;
    const QString table = dir.filePath(u"DXCC22.db"_s);
    QVERIFY(QFile::copy(m_table->path(), table));
    {
        SQLite::Database database(table.toStdString(), SQLite::OPEN_READWRITE);
        database.exec("UPDATE DXCC22 SET DXCC = NULL; UPDATE ExactCalls SET DXCC = NULL");
    }
    const CliRun run(QStringList{u"adif"_s, u"--table"_s, table}, "<CALL:5>W1ABC <EOR><CALL:8>W1ABC/MM <EOR>");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.output, QByteArray("<CALL:5>W1ABC <COUNTRY:13>United States <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA <EOR>"
                                    "<CALL:8>W1ABC/MM <DXCC:1>0 <EOR>"));
    QCOMPARE(run.err, u"2 records read: 2 filled, 0 changed, 0 unchanged, 0 left alone (0 without CALL, 0 not "
                      "resolved); 1 not fully filled: the table has no DXCC number for their entity (a cty.csv "
                      "imported into it supplies them)\n"_s);
    QCOMPARE(CliRun(QStringList{u"adif"_s, u"--table"_s, table}, "<CALL:5>W1ABC <EOR>").err.left(14),
             u"1 record read:"_s);
}

void TestAdif::largeLogAcrossBlocks()
{
    // Many records, far more than a block of output: each filled, none lost, doubled or cut.
    QByteArray log = "<EOH>\n", expected = log;
    for (int i = 0; i < 40000; ++i) {
        // Call areas 1 to 4: W0 and W5 to W9 have zones of their own.
        const QByteArray call = (i % 2 ? "W" : "DL") + QByteArray::number(i % 4 + 1) + "ABC";
        const QByteArray start = "<CALL:" + QByteArray::number(call.size()) + ">" + call + " <BAND:3>20M ";
        log += start + "<EOR>\n";
        expected += start
                    + (i % 2 ? "<DXCC:3>291 <COUNTRY:13>United States <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA "
                             : "<DXCC:3>230 <COUNTRY:20>Fed. Rep. of Germany <CQZ:2>14 <ITUZ:2>28 <CONT:2>EU ")
                    + "<EOR>\n";
    }
    const CliRun run = adif({}, log);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output.size(), expected.size());
    QVERIFY(run.output == expected);
}

void TestAdif::recordLargerThanABlock()
{
    // A field of several megabytes in the middle of a log: read whole, copied whole.
    const QByteArray notes(3 << 20, 'x');
    const QByteArray log = "<CALL:5>W1ABC <EOR>\n<CALL:6>DL1ABC <NOTES:" + QByteArray::number(notes.size()) + ">"
                           + notes
                           + " <DXCC:3>230 <COUNTRY:20>Fed. Rep. of Germany <CQZ:2>14 <ITUZ:2>28 <CONT:2>EU <EOR>\n";
    const CliRun run = adif({}, log);
    QCOMPARE(run.exitCode, 0);
    const QByteArray expected =
        "<CALL:5>W1ABC <DXCC:3>291 <COUNTRY:13>United States <CQZ:1>5 <ITUZ:1>8 <CONT:2>NA <EOR>\n" + log.mid(20);
    QCOMPARE(run.output.size(), expected.size());
    QVERIFY(run.output == expected);
}

void TestAdif::errorFarIntoTheLog()
{
    // Offsets and record numbers count from the start of the log, however far it has been read.
    const QByteArray record = "<CALL:5>W1ABC <BAND:3>20M <EOR>\n"; // 32 bytes
    QByteArray log;
    for (int i = 0; i < 100000; ++i)
        log += record;
    log += "<CALL:5>W1ABC <BAND:x>20M <EOR>\n";
    const CliRun run = adif({}, log);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(
        run.err,
        u"prefixbook-cli: standard input: record 100001, byte offset 3200014: the length of BAND is no number\n"_s);
    QVERIFY(run.output.isEmpty());

    // Standard output appending to a file, written to before the error, is cut back to where it was.
    QTemporaryDir dir;
    const QString in = dir.filePath(u"in.adi"_s), appended = dir.filePath(u"appended.adi"_s);
    QVERIFY(writeFile(in, log));
    QVERIFY(writeFile(appended, "earlier lines\n"));
    std::FILE *redirectedIn = std::fopen(QFile::encodeName(in).constData(), "r");
    std::FILE *redirected = std::fopen(QFile::encodeName(appended).constData(), "a");
    QVERIFY(redirectedIn && redirected);
    const CliRun toAppended(QStringList{u"adif"_s, u"--table"_s, m_table->path()}, redirectedIn, redirected);
    std::fclose(redirectedIn);
    std::fclose(redirected);
    QCOMPARE(toAppended.exitCode, 2);
    QCOMPARE(contents(appended), QByteArray("earlier lines\n"));
}

void TestAdif::anyCutBetweenReadsGivesTheSameLog_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("mixed log") << MixedLog;
    QTest::newRow("header without text") << QByteArray(
        "<ADIF_VER:5>3.1.0<EOH><CALL:5>W1ABC<EOR><call:3>3y0j<CQZ:0><eor>");
    QTest::newRow("malformed at the end") << (MixedLog + "<CALL:5>W1ABC <BAND:3>20");
    QTest::newRow("binary data") << (MixedLog + "<CALL:5>W1ABC \x01<EOR>");
    QTest::newRow("no <EOR>") << (MixedLog + "<CALL:5>W1ABC <BAND:3>20M\n");
    QTest::newRow("LoTW's end") << (MixedLog + "<APP_LoTW_EOF>\r\n<CALL:4>3Y0J <EOR>\r\n");
    QTest::newRow("Ctrl+Z") << (MixedLog + "\x1A\x1A");
    QTest::newRow("not ADIF") << QByteArray("START-OF-LOG: 3.0\r\nQSO: 7004 CW 2024-01-02 1200 W1ABC < 599\r\n");
    QTest::newRow("ADX") << QByteArray(" \xEF\xBB\xBF<?xml version=\"1.0\"?>");
    QTest::newRow("ADX after a byte-order mark") << QByteArray("\xEF\xBB\xBF <ADX>");
}

// The log is read a block at a time: wherever a block ends (in a name, a length, a type, data,
// text), the filled log, the report and the errors are those of the log read whole.
void TestAdif::anyCutBetweenReadsGivesTheSameLog()
{
    QFETCH(QByteArray, log);
    const PlaceRowReader file(m_table->path());
    const CallResolver resolver(file);
    const auto fill = [&](size_t block) {
        AdifFiller filler(resolver, true);
        filler.setReadBlock(block);
        QByteArray input = log;
        std::FILE *in = fmemopen(input.data(), size_t(input.size()), "r");
        QByteArray output;
        std::string report;
        QString result;
        try {
            result = AdifReport::summary(filler.fill(
                in, u"log"_s, [&](std::string_view piece) { output.append(piece.data(), qsizetype(piece.size())); },
                [&](const FillEvent &event) { AdifReport::appendLine(report, event); }));
        } catch (const Error &error) {
            result = error.message();
            output.clear();
        }
        std::fclose(in);
        return output + QByteArray::fromStdString(report) + result.toUtf8();
    };
    const QByteArray whole = fill(size_t(log.size()) + 1);
    QVERIFY(!whole.isEmpty());
    for (size_t block = 1; block <= size_t(log.size()); ++block)
        QCOMPARE(fill(block), whole);
}

void TestAdif::outputsLeaveOtherFilesAlone_data()
{
    // Each runs in a folder holding in.adi (the log), out.adi and all.txt; changed gives what
    // differs afterwards. In the script, adif runs the program itself on the test's table.
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");    // standard error; DIR is the folder
    QTest::addColumn<QByteArray>("out"); // what reaches the script's standard output, a pipe
    QTest::addColumn<Files>("changed");

    const QByteArray Earlier = "earlier lines\n";
    const QString failed = u"prefixbook-cli: in.adi: %1\n"_s.arg(BadLogError);
    const QString writtenOver =
        u"prefixbook-cli: standard output: the log would be written over what the file holds; redirect with > or >>\n"_s;
    const QString fifo = u"mkfifo fifo; timeout 30 cat fifo > read.adi & adif in.adi fifo; status=$?; wait; rm fifo; "
                         "exit $status"_s;

    // Standard output appended to (>>) is at 0 until the first write: where it began is the file's end.
    QTest::newRow("appended, malformed log")
        << BadLog << u"adif in.adi >> all.txt"_s << 2 << failed << QByteArray() << Files{};
    QTest::newRow("appended") << GoodLog << u"adif in.adi >> all.txt"_s << 0 << FilledSummary << QByteArray()
                              << Files{{u"all.txt"_s, Earlier + FilledLog}};
    QTest::newRow("read-write over the bytes")
        << GoodLog << u"adif in.adi 1<>all.txt"_s << 2 << writtenOver << QByteArray() << Files{};
    QTest::newRow("read-write at the end") << GoodLog << u": > new.txt; adif in.adi 1<>new.txt"_s << 0 << FilledSummary
                                           << QByteArray() << Files{{u"new.txt"_s, FilledLog}};
    QTest::newRow("appended to the log read")
        << GoodLog << u"adif in.adi >> in.adi"_s << 2
        << u"prefixbook-cli: standard output: the log would be written into the log read; redirect it to another file\n"_s
        << QByteArray() << Files{};
    QTest::newRow("log read from standard input, appended to it")
        << GoodLog << u"adif < in.adi >> in.adi"_s << 2
        << u"prefixbook-cli: standard output: the log would be written into the log read; redirect it to another file\n"_s
        << QByteArray() << Files{};

    // Devices and FIFOs are written to, not replaced; only a whole log reaches them.
    QTest::newRow("FIFO with a reader") << GoodLog << fifo << 0 << FilledSummary << QByteArray()
                                        << Files{{u"read.adi"_s, FilledLog}};
    QTest::newRow("FIFO, malformed log") << BadLog << fifo << 2 << failed << QByteArray() << Files{{u"read.adi"_s, {}}};
    QTest::newRow("/dev/null") << GoodLog << u"adif in.adi /dev/null"_s << 0 << FilledSummary << QByteArray()
                               << Files{};
    // A user who may not create files in /dev (nobody, when the test runs as root).
    QTest::newRow("/dev/null, unprivileged")
        << GoodLog
        << u"if [ \"$(id -u)\" = 0 ]; then as='setpriv --reuid=65534 --regid=65534 --clear-groups'; fi; "
           "cp \"$TABLE\" DXCC22.db && chmod 644 DXCC22.db && $as \"$CLI\" adif --table DXCC22.db - /dev/null < in.adi; status=$?; "
           "rm DXCC22.db; exit $status"_s
        << 0 << FilledSummary << QByteArray() << Files{};
    QTest::newRow("OUT a symbolic link") << GoodLog << u"ln -s out.adi link.adi; adif in.adi link.adi"_s << 0
                                         << FilledSummary << QByteArray()
                                         << Files{{u"out.adi"_s, FilledLog}, {u"link.adi"_s, FilledLog}};

    // The report never lands on a log, whatever names it.
    QTest::newRow("report on the log read")
        << GoodLog << u"adif --overwrite in.adi out.adi --report in.adi"_s << 2
        << u"prefixbook-cli: in.adi: the report would replace the log read\n"_s << QByteArray() << Files{};
    QTest::newRow("report on the filled log")
        << GoodLog << u"adif --overwrite in.adi out.adi --report out.adi"_s << 2
        << u"prefixbook-cli: out.adi: the report would replace the filled log\n"_s << QByteArray() << Files{};
    QTest::newRow("report on the filled log, a symbolic link")
        << GoodLog << u"ln -s out.adi link.txt; adif --overwrite in.adi out.adi --report link.txt"_s << 2
        << u"prefixbook-cli: link.txt: the report would replace the filled log\n"_s << QByteArray()
        << Files{{u"link.txt"_s, "an older log\n"}};
    QTest::newRow("report on the filled log, a hard link")
        << GoodLog << u"ln out.adi hard.txt; adif --overwrite in.adi out.adi --report hard.txt"_s << 2
        << u"prefixbook-cli: hard.txt: the report would replace the filled log\n"_s << QByteArray()
        << Files{{u"hard.txt"_s, "an older log\n"}};
    QTest::newRow("report on a new filled log")
        << GoodLog << u"adif --overwrite in.adi new.adi --report ./new.adi"_s << 2
        << u"prefixbook-cli: ./new.adi: the report would replace the filled log\n"_s << QByteArray() << Files{};
    QTest::newRow("report on the file of standard output")
        << GoodLog << u"adif --overwrite in.adi --report all.txt >> all.txt"_s << 2
        << u"prefixbook-cli: all.txt: the report would replace the filled log\n"_s << QByteArray() << Files{};
    QTest::newRow("report on standard output with the log")
        << GoodLog << u"adif --overwrite in.adi --report -"_s << 2
        << u"prefixbook-cli: --report -: the filled log goes to standard output; give the report a file\n"_s
        << QByteArray() << Files{};
    QTest::newRow("report on standard output, log to a file")
        << GoodLog << u"adif --overwrite in.adi out.adi --report - >> all.txt"_s << 0 << ChangedSummary << QByteArray()
        << Files{{u"out.adi"_s, OverwrittenLog}, {u"all.txt"_s, Earlier + ChangeReport}};

    // Every output is opened before any is put in place.
    QTest::newRow("report in a missing folder")
        << GoodLog << u"adif --overwrite in.adi out.adi --report missing/report.txt"_s << 2
        << u"prefixbook-cli: missing/report.txt: cannot create a file in DIR/missing: No such file or directory\n"_s
        << QByteArray() << Files{};
    QTest::newRow("log and report") << GoodLog << u"adif --overwrite in.adi out.adi --report report.txt"_s << 0
                                    << ChangedSummary << QByteArray()
                                    << Files{{u"out.adi"_s, OverwrittenLog}, {u"report.txt"_s, ChangeReport}};
    QTest::newRow("log and report, malformed log")
        << BadLog << u"adif --overwrite in.adi out.adi --report report.txt"_s << 2 << failed << QByteArray() << Files{};
    // A read-only file is not replaced, though its folder would let a rename do it; the mode is
    // given back after the run.
    const auto readOnly = [](const char *file, const char *run) {
        return u"chmod 444 %1; %2; status=$?; chmod 640 %1; exit $status"_s.arg(QString::fromUtf8(file),
                                                                                QString::fromUtf8(run));
    };
    QTest::newRow("OUT read-only") << GoodLog << readOnly("out.adi", "adif in.adi out.adi") << 2
                                   << u"prefixbook-cli: out.adi: the file is read-only\n"_s << QByteArray() << Files{};
    QTest::newRow("OUT read-only behind a link")
        << GoodLog << readOnly("out.adi", "ln -s out.adi link.adi; adif in.adi link.adi") << 2
        << u"prefixbook-cli: link.adi: the file is read-only\n"_s << QByteArray()
        << Files{{u"link.adi"_s, "an older log\n"}};
    QTest::newRow("report read-only") << GoodLog
                                      << readOnly("all.txt", "adif --overwrite in.adi out.adi --report all.txt") << 2
                                      << u"prefixbook-cli: all.txt: the file is read-only\n"_s << QByteArray()
                                      << Files{};
    QTest::newRow("log read replaced, read-only")
        << GoodLog << readOnly("in.adi", "adif in.adi in.adi") << 2
        << u"prefixbook-cli: in.adi: the file is read-only\n"_s << QByteArray() << Files{};
    QTest::newRow("a temporary file of a run that died")
        << GoodLog << u"echo half > .out.adi.AbC123; adif in.adi out.adi"_s << 0 << FilledSummary << QByteArray()
        << Files{{u"out.adi"_s, FilledLog}};
    QTest::newRow("log read replaced") << GoodLog << u"adif in.adi in.adi"_s << 0 << FilledSummary << QByteArray()
                                       << Files{{u"in.adi"_s, FilledLog}};
    QTest::newRow("through a pipe") << GoodLog << u"adif in.adi"_s << 0 << FilledSummary << FilledLog << Files{};
}

void TestAdif::outputsLeaveOtherFilesAlone()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QByteArray, out);
    QFETCH(Files, changed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
    Files files{{u"in.adi"_s, log}, {u"out.adi"_s, "an older log\n"}, {u"all.txt"_s, "earlier lines\n"}};
    // Files of another owner, when root can give them away, and of a mode of their own.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QByteArray name = QFile::encodeName(dir.filePath(file.key()));
        QVERIFY(writeFile(dir.filePath(file.key()), file.value()));
        QVERIFY(::chown(name.constData(), owner, group) == 0);
        QVERIFY(::chmod(name.constData(), 0640) == 0);
    }

    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"CLI"_s, QStringLiteral(PREFIXBOOK_CLI));
    environment.insert(u"TABLE"_s, m_table->path());
    shell.setProcessEnvironment(environment);
    // The shell's commands (the program, a reader in the background) end with it, whatever ends the test.
    ProcessTreeGuard shellTree(shell);
    shell.start(u"sh"_s, {u"-c"_s, u"adif() { \"$CLI\" adif --table \"$TABLE\" \"$@\"; }\n"_s + script});
    if (!shell.waitForFinished(60000)) {
        shellTree.stop();
        QFAIL("the run took over a minute");
    }
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString(err).replace(u"DIR"_s, dir.path()));
    QCOMPARE(shell.exitCode(), exitCode);
    QCOMPARE(shell.readAllStandardOutput(), out);
    files.insert(changed);
    QCOMPARE(filesIn(dir.path()), files);
    // A file replaced keeps its mode, owner and group; nothing replaced a device.
    for (const QString &name : {u"in.adi"_s, u"out.adi"_s, u"all.txt"_s}) {
        const struct stat status = statusOf(dir.filePath(name));
        QCOMPARE(status.st_mode, mode_t(S_IFREG | 0640));
        QCOMPARE(status.st_uid, owner);
        QCOMPARE(status.st_gid, group);
    }
    QVERIFY(S_ISCHR(statusOf(u"/dev/null"_s).st_mode));
}

void TestAdif::interruptedRunLeavesFilesAsTheyWere_data()
{
    QTest::addColumn<bool>("toStandardOutput"); // appended to all.txt; else to out.adi
    QTest::addColumn<int>("signal");
    QTest::addColumn<qint64>("fed"); // bytes of the log given before the signal; all of them close the input

    const qint64 whole = bigLog(false).size();
    for (const bool toStandardOutput : {false, true}) {
        const char *target = toStandardOutput ? "standard output" : "OUT";
        const auto row = [&](const char *moment, int signal, qint64 fed) {
            QTest::addRow("%s, %s, %s", target, moment, strsignal(signal)) << toStandardOutput << signal << fed;
        };
        row("at the start", SIGTERM, 0);
        row("a MiB in", SIGINT, 1 << 20);
        row("a MiB in", SIGHUP, 1 << 20);
        row("all but a byte in", SIGTERM, whole - 1);
        row("all in", SIGINT, whole);
    }
}

// However far the run has gone, a signal leaves every file as it was, as a failure does: the output,
// the report and the file standard output appends to, with no temporary file left. Only a run done
// before the signal came may have put its output in place, all of it.
void TestAdif::interruptedRunLeavesFilesAsTheyWere()
{
    QFETCH(bool, toStandardOutput);
    QFETCH(int, signal);
    QFETCH(qint64, fed);
    const QByteArray &log = bigLog(false);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Files before{
        {u"all.txt"_s, "earlier lines\n"}, {u"out.adi"_s, "an older log\n"}, {u"report.txt"_s, "an older report\n"}};
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY(writeFile(dir.filePath(file.key()), file.value()));

    QProcess cli;
    QStringList arguments{u"adif"_s,        u"--table"_s,  m_table->path(),
                          u"--overwrite"_s, u"--report"_s, dir.filePath(u"report.txt"_s)};
    if (toStandardOutput)
        cli.setStandardOutputFile(dir.filePath(u"all.txt"_s), QIODevice::Append);
    else
        arguments << u"-"_s << dir.filePath(u"out.adi"_s);
    cli.start(QStringLiteral(PREFIXBOOK_CLI), arguments);
    QVERIFY(cli.waitForStarted());
    const qint64 block = 1 << 20;
    for (qint64 at = 0; at < fed; at += block) {
        cli.write(log.mid(at, std::min(block, fed - at)));
        while (cli.bytesToWrite() > 0) // a part at a time, as the pipe takes it
            QVERIFY(cli.waitForBytesWritten(30000));
    }
    if (fed == log.size()) {
        cli.closeWriteChannel();
    } else if (fed > 0) {
        // Caught writing: the log, fed part of the way, is being written where it can be undone.
        const QRegularExpression partial(u"^\\.out\\.adi\\.[A-Za-z0-9]{6}$"_s);
        const auto writing = [&] {
            if (toStandardOutput)
                return QFileInfo(dir.filePath(u"all.txt"_s)).size() > before[u"all.txt"_s].size();
            const QStringList partials = QStringList(filesIn(dir.path()).keys()).filter(partial);
            return !partials.isEmpty() && QFileInfo(dir.filePath(partials.first())).size() > 0;
        };
        QElapsedTimer waited;
        waited.start();
        while (!writing() && waited.elapsed() < 30000)
            QTest::qWait(5);
        QVERIFY2(writing(), "nothing was written while the log was read");
    }
    // A run given the whole log may be over already.
    QVERIFY(::kill(pid_t(cli.processId()), signal) == 0 || (fed == log.size() && errno == ESRCH));
    if (!cli.waitForFinished(30000)) {
        cli.kill();
        cli.waitForFinished();
        QFAIL("the run went on for 30 s after the signal");
    }
    const Files after = filesIn(dir.path());
    if (cli.exitStatus() == QProcess::NormalExit) {
        QVERIFY2(fed == log.size(), "the run ended before it had the whole log");
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(after.keys(), before.keys());
        const QString filled = toStandardOutput ? u"all.txt"_s : u"out.adi"_s;
        const QByteArray expected = (toStandardOutput ? before[u"all.txt"_s] : QByteArray()) + bigLog(true);
        QVERIFY2(after[filled] == expected, "the log was put in place incomplete");
        QCOMPARE(after[u"report.txt"_s], ChangeReport);
    } else {
        QCOMPARE(cli.exitCode(), signal); // it died of the signal
        QCOMPARE(after, before);
    }
}

QTEST_APPLESS_MAIN(TestAdif)
#include "tst_adif.moc"
