// zentrova-factory: the factory library, from its text.
//
//   zentrova-factory SOURCE --write INSTRUMENT_FOLDER EFFECT_FOLDER
//   zentrova-factory SOURCE --markdown
//   zentrova-factory SOURCE --check-readme README.md
//   zentrova-factory SOURCE --update-readme README.md
//
// SOURCE holds Instrument/ and Effect/, each with its bank texts and an
// optional Programs.list. --write makes the patch files (the build does,
// into the bundles); --markdown prints the README's table; --check-readme
// fails when the README's table is not the text's; --update-readme rewrites
// it. Faults of the text are named with file and line, and end the tool
// with status 1.

#include "tools/CommandLine.h"
#include "tools/FactoryPatchWriter.h"
#include "tools/FactoryReadme.h"
#include "tools/FactoryText.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Parses the command line into Options, reads the Instrument and Effect texts under the source
// folder, and then runs each requested step in this order: write the patch files, print the table,
// check the README, rewrite it. Faults in both texts are gathered before any step runs, so a run
// with text faults lists them all and writes nothing. They are printed one per line with a count,
// and the exit status is 1. The README check replaces the README's table and compares the result
// with the README, so it fails exactly when an update would change the file.
struct Options
{
    std::string source;
    std::string instrumentFolder;
    std::string effectFolder;
    bool markdown = false;
    std::string checkReadme;
    std::string updateReadme;
};

void usage(std::FILE* out)
{
    std::fputs("usage: zentrova-factory SOURCE [options]\n"
               "  SOURCE                        the folder of Instrument/ and Effect/ bank texts\n"
               "  --write INSTRUMENT EFFECT     write each deliverable's patch files into its folder\n"
               "  --markdown                    print the README's table of the library\n"
               "  --check-readme README.md      fail when the README's table is not the text's\n"
               "  --update-readme README.md     rewrite the README's table from the text\n"
               "  --help, -h                    print this\n",
               out);
}

// Options may come in any order. The one argument that does not start with "--" is the source
// folder, and a second such argument is an error. Help and faults leave by exception, so the only
// return is true.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h")
            throw HelpRequest();
        if (argument == "--write")
        {
            // optionValue is called twice here, so --write takes two folders, the instrument's
            // then the effect's. The two folders are always set together.
            options.instrumentFolder = optionValue(argc, argv, i);
            options.effectFolder = optionValue(argc, argv, i);
        }
        else if (argument == "--markdown")
            options.markdown = true;
        else if (argument == "--check-readme")
            options.checkReadme = optionValue(argc, argv, i);
        else if (argument == "--update-readme")
            options.updateReadme = optionValue(argc, argv, i);
        else if (argument.compare(0, 2, "--") == 0)
            throw UsageError(argument + ": no such option");
        else if (options.source.empty())
            options.source = argument;
        else
            throw UsageError(argument + ": one source folder only");
    }
    // The source folder is required even for --markdown, because every step builds on the texts it
    // holds.
    if (options.source.empty())
        throw UsageError("no source folder given");
    return true;
}

std::string readText(const std::string& path)
{
    // Binary mode keeps the README's bytes as they are, CR included, so the check in run compares
    // the exact file contents.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int report(const FactoryText::Error& error)
{
    for (const std::string& problem : error.problems())
        std::fprintf(stderr, "%s\n", problem.c_str());
    // With two problems this prints "...: 2 faults in the factory text"; the plural "s" is dropped
    // only for exactly one.
    std::fprintf(stderr, "zentrova-factory: %zu fault%s in the factory text\n", error.problems().size(),
                 error.problems().size() == 1 ? "" : "s");
    return 1;
}

int run(const Options& options)
{
    FactoryText::Flavour instrument;
    FactoryText::Flavour effect;
    try
    {
        std::vector<std::string> problems;
        // Each flavour is read in its own try, so an Effect fault does not hide Instrument faults;
        // the problems of both are merged into one Error.
        for (auto [folder, flavour] : {std::make_pair("/Instrument", &instrument), std::make_pair("/Effect", &effect)})
        {
            try
            {
                *flavour = FactoryText::readFlavour(options.source + folder);
            }
            catch (const FactoryText::Error& error)
            {
                problems.insert(problems.end(), error.problems().begin(), error.problems().end());
            }
        }
        if (!problems.empty())
            throw FactoryText::Error(problems);
        // Only the instrument folder is tested, since --write sets both folders. The instrument is
        // written first, so a fault the writer finds in the effect comes after the instrument
        // folder is already written.
        if (!options.instrumentFolder.empty())
        {
            FactoryPatchWriter(false).write(instrument, options.instrumentFolder);
            FactoryPatchWriter(true).write(effect, options.effectFolder);
        }
    }
    catch (const FactoryText::Error& error)
    {
        return report(error);
    }
    // The table is built only from texts that read without fault, and it is built on every run
    // even when no step uses it.
    const std::string table = FactoryReadme::table(instrument, effect);
    if (options.markdown)
        std::fputs(table.c_str(), stdout);
    if (!options.checkReadme.empty())
    {
        const std::string readme = readText(options.checkReadme);
        // A README whose table already matches comes back unchanged from withTable, so any
        // difference means the table is stale; missing markers throw instead.
        if (FactoryReadme::withTable(readme, table) != readme)
        {
            std::fprintf(stderr,
                         "%s: the factory library table is not the one %s makes; "
                         "`cmake --build build --target factory-readme` rewrites it\n",
                         options.checkReadme.c_str(), options.source.c_str());
            // A failed check returns before --update-readme, so a run with both options does not
            // rewrite the README once the check fails.
            return 1;
        }
    }
    if (!options.updateReadme.empty())
    {
        // The README is read fully before the ofstream truncates it, because opening the file for
        // writing empties it.
        const std::string readme = FactoryReadme::withTable(readText(options.updateReadme), table);
        std::ofstream out(options.updateReadme, std::ios::binary | std::ios::trunc);
        if (!(out << readme) || !out.flush())
            throw std::runtime_error("cannot write " + options.updateReadme);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return runCommandLine<Options>("zentrova-factory", argc, argv, parse, usage, run);
}
