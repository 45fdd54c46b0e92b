/*
 * Decides which paths the program may read templates from and write exports to. Paths are resolved
 * through the file system, following links, before they are compared. Allows then checks in order:
 * a protected folder refuses, the program folder refuses except for its templates and exports
 * subfolders, and otherwise the path must lie in an allowed folder. Relative paths are joined to
 * the working folder without being cleaned. Template needs an existing regular file, Export needs
 * an existing parent folder and a file name, and ExportRoot needs a folder whose contents, links
 * included, all stay allowed.
 */
#include "AllowedFolders.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

fs::path Native(const QString& path)
{
    // Goes through Qt's file-name encoding so that names round-trip with FromNative.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString FromNative(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The folder as the file system resolves it; a folder that does not exist
// (yet) keeps its cleaned absolute path, so that it still protects.
QString ResolvedFolder(const QString& folder)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(Native(folder), error);
    return error ? QDir::cleanPath(QDir(folder).absolutePath()) : FromNative(resolved);
}

bool Inside(const QString& path, const QString& folder)
{
    // "/" holds everything; without this case, the test would look for a "/" after the root's own
    // slash. Example: folder "/data" holds "/data" and "/data/x" but not "/database", whose next
    // character is "d".
    if (folder == QLatin1String("/"))
        return true;
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

bool InsideAny(const QString& path, const QStringList& folders)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&path](const QString& folder) { return Inside(path, folder); });
}

} // namespace

AllowedFolders::AllowedFolders(const QStringList& folders, const QString& programFolder,
                               const QStringList& protectedFolders, const QString& workingFolder)
    : programFolder_(ResolvedFolder(programFolder)), workingFolder_(workingFolder)
{
    // Allowed folders that do not resolve or are not directories are dropped, and duplicates after
    // resolution are kept once. Protected folders, by contrast, are kept even when missing.
    for (const QString& folder : folders) {
        std::error_code error;
        const fs::path resolved = fs::canonical(Native(Absolute(folder)), error);
        if (!error && fs::is_directory(resolved, error) && !folders_.contains(FromNative(resolved)))
            folders_ << FromNative(resolved);
    }
    for (const QString& name : {ProgramTemplatesFolderName, ProgramExportsFolderName})
        programDataFolders_ << ResolvedFolder(QDir(programFolder).filePath(name));
    for (const QString& folder : protectedFolders)
        protectedFolders_ << ResolvedFolder(folder);
}

std::optional<QString> AllowedFolders::Template(const QString& path) const
{
    // Paths with an embedded NUL are refused before they reach the file system.
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    std::error_code error;
    const fs::path resolved = fs::canonical(Native(Absolute(path)), error);
    // Links are followed, so the file itself and where it really lies are what count.
    if (error || !fs::is_regular_file(resolved, error))
        return std::nullopt;
    const QString file = FromNative(resolved);
    return Allows(file) ? std::optional(file) : std::nullopt;
}

std::optional<QString> AllowedFolders::Export(const QString& path) const
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    const QString absolute = Absolute(path);
    if (absolute.endsWith(u'/'))
        return std::nullopt; // names a folder
    const fs::path written = Native(absolute);
    const fs::path name = written.filename();
    // Refuses paths whose last part is empty, "." or "..", since those do not name a new file.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    std::error_code error;
    // The parent must already exist, and its links are resolved so that the check sees the real
    // folder.
    const fs::path folder = fs::canonical(written.parent_path(), error);
    if (error || !fs::is_directory(folder, error))
        return std::nullopt;
    fs::path target = folder / name;
    const fs::file_status status = fs::symlink_status(target, error);
    // A name that does not exist yet is judged by its resolved folder. A dangling link fails to
    // resolve, and an existing folder is not a regular file, so both are refused.
    if (status.type() != fs::file_type::not_found) {
        if (error)
            return std::nullopt;
        // A link is written through: what counts is where it leads.
        target = fs::canonical(target, error);
        if (error || !fs::is_regular_file(target, error))
            return std::nullopt;
    }
    const QString file = FromNative(target);
    return Allows(file) ? std::optional(file) : std::nullopt;
}

std::optional<QString> AllowedFolders::ExportRoot(const QString& folder) const
{
    if (folder.contains(QChar(0)))
        return std::nullopt;
    std::error_code error;
    const fs::path resolved =
        fs::canonical(Native(folder.isEmpty() ? workingFolder_ : Absolute(folder)), error);
    if (error || !fs::is_directory(resolved, error))
        return std::nullopt;
    // A folder whose names are made later: allowed, and holding nothing of
    // the program's own.
    const auto mayFill = [this](const QString& made) {
        return Allows(made) && !Inside(programFolder_, made) &&
               std::none_of(protectedFolders_.begin(), protectedFolders_.end(),
                            [&made](const QString& kept) { return Inside(kept, made); });
    };
    const QString root = FromNative(resolved);
    if (!mayFill(root))
        return std::nullopt;
    // Each link is judged by where it leads, and a folder it leads to like the
    // root and walked too (once: links may loop), for what lies below it is
    // reached through it as well.
    std::set<fs::path> walked{resolved};
    for (fs::recursive_directory_iterator entry(resolved,
                                                fs::directory_options::skip_permission_denied |
                                                    fs::directory_options::follow_directory_symlink,
                                                error),
         end;
         !error && entry != end; entry.increment(error)) {
        // Only links need checking: everything else below the root is already inside it.
        const bool link = entry->is_symlink(error);
        if (error)
            return std::nullopt;
        if (!link)
            continue;
        const fs::path target = fs::canonical(entry->path(), error);
        // Any link, even to a file, must lead somewhere allowed.
        if (error || !Allows(FromNative(target)))
            return std::nullopt;
        if (fs::is_directory(target, error)) {
            if (!mayFill(FromNative(target)))
                return std::nullopt;
            // A folder reached a second time is not entered again, which ends loops made by links.
            if (!walked.insert(target).second)
                entry.disable_recursion_pending();
        }
    }
    // Unreadable folders are skipped by the iterator's option, but any other walk error refuses
    // the root.
    if (error)
        return std::nullopt;
    return root;
}

bool AllowedFolders::Allows(const QString& resolved) const
{
    // Protection is checked first, so it outweighs both the data folders and the allowed folders.
    if (InsideAny(resolved, protectedFolders_))
        return false;
    if (Inside(resolved, programFolder_) && !InsideAny(resolved, programDataFolders_))
        return false;
    return InsideAny(resolved, folders_);
}

QString AllowedFolders::Absolute(const QString& path) const
{
    // Not cleaned: ".." after a link leads where the file system says, not
    // where the text suggests.
    if (QDir::isAbsolutePath(path))
        return path;
    // Relative to the working folder as given, not as resolved.
    return workingFolder_ + u'/' + path;
}
