// tavro-host and the files it writes: an export onto a full disk (a small tmpfs, mounted in a user
// namespace of its own) fails with the cause and leaves the old file as it was; the help and a bad
// option need no display.

#include "child_process.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;

const char* const kUnshare = "/usr/bin/unshare";

class HostFiles : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        passwordFile = dir.filePath("senha").toStdString();
        writeFile(passwordFile, host.password("OPERADOR") + "\n");
        none = dir.filePath("none").toStdString();
        writeFile(none, "");
    }
    int run(const std::string& program, const std::vector<std::string>& args, const std::string& output) {
        ChildProcess process(program, args, none, output);
        return process.wait(120);
    }
    tavro::test::HostFixture host;
    QTemporaryDir dir;
    std::string passwordFile, none;
};

TEST_F(HostFiles, AnExportOntoAFullDiskFailsWithTheCauseAndKeepsTheOldFile) {
    if (!QFileInfo::exists(kUnshare) ||
        run(kUnshare, {"-rm", "true"}, dir.filePath("probe").toStdString()) != 0)
        GTEST_SKIP() << "no user namespace to mount a small file system in";
    const QString full = dir.filePath("full");
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(full) && QDir().mkpath(out));
    // In the namespace: a 512 KiB file system holding the old files, filled up; each export runs
    // into it; the files and the folder's listing are copied out before the namespace ends.
    const std::string script = R"SH(
set -e
host=$1 db=$2 password=$3 full=$4 out=$5
mount -t tmpfs -o size=512k none "$full"
for f in p.pdf l.pdf p.csv l.csv; do printf 'the old %s' "$f" > "$full/$f"; done
dd if=/dev/zero of="$full/fill" bs=4k 2>/dev/null || true
export LC_ALL=pt_BR.UTF-8
for f in p.pdf p.csv; do
  set +e; "$host" --db "$db" --user operador --password-file "$password" --export-pending 1000 "$full/$f" \
    > "$out/$f.out" 2>&1; echo $? > "$out/$f.rc"; set -e
done
for f in l.pdf l.csv; do
  set +e; "$host" --db "$db" --user operador --password-file "$password" --export-lots "$full/$f" \
    > "$out/$f.out" 2>&1; echo $? > "$out/$f.rc"; set -e
done
rm "$full/fill"
cp "$full"/p.pdf "$full"/p.csv "$full"/l.pdf "$full"/l.csv "$out/"
ls -A "$full" > "$out/listing"
)SH";
    const std::string log = dir.filePath("script.out").toStdString();
    ASSERT_EQ(run(kUnshare,
                  {"-rm", "bash", "-c", script, "bash", TAVRO_HOST_PATH, host.path(), passwordFile,
                   full.toStdString(), out.toStdString()},
                  log),
              0)
        << readFile(log);
    for (const std::string file : {"p.pdf", "p.csv", "l.pdf", "l.csv"}) {
        const std::string output = readFile(out.toStdString() + "/" + file + ".out");
        EXPECT_EQ(readFile(out.toStdString() + "/" + file + ".rc"), "1\n") << file << ": " << output;
        EXPECT_EQ(output.find("written"), std::string::npos) << file << ": " << output;
        EXPECT_NE(output.find("disco cheio (No space left on device)"), std::string::npos)
            << file << ": " << output;
        EXPECT_EQ(readFile(out.toStdString() + "/" + file), "the old " + file) << file;
    }
    EXPECT_EQ(readFile(out.toStdString() + "/listing"), "l.csv\nl.pdf\np.csv\np.pdf\n")
        << "no temporary file left behind";
}

TEST_F(HostFiles, TheHelpAndABadOptionNeedNoDisplay) {
    // On the X11 platform with no display, any start of the graphical side would abort.
    const std::vector<std::string> noDisplay{
        "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", TAVRO_HOST_PATH};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        const char* text;
    } const cases[] = {
        {"the help", {"--help"}, 0, "--export-pending"},
        {"an unknown option", {"--no-such-option"}, 2, "no-such-option"},
        {"a language that does not exist", {"--db", host.path(), "--language", "9"}, 2, "--language"},
        {"an export to a file of another kind", {"--export-lots", "x.txt"}, 2, ".pdf or .csv"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = noDisplay;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string output = dir.filePath("help.out").toStdString();
        EXPECT_EQ(run("/usr/bin/env", args, output), c.code) << c.what << ": " << readFile(output);
        EXPECT_NE(readFile(output).find(c.text), std::string::npos) << c.what << ": " << readFile(output);
    }
}

} // namespace
