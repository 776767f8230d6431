#pragma once

#include <QString>

// The program's persistent preferences: read from the settings file beside the executable
// when the object is created, changed in memory by the handlers, written back by save().
class TGlobal {
public:
    // The settings file of the running executable.
    TGlobal();
    // The settings file of an executable at `executablePath`: its name without the
    // extension, plus ".ini", in the same folder.
    explicit TGlobal(const QString& executablePath);

    static QString settingsPathFor(const QString& executablePath);

    const QString& path() const { return path_; }

    void load();
    // Writes the eighteen values into the section "Judge", keeping everything else of the
    // file. Throws platform::IniWriteError ("Unable to write to <path>").
    void save() const;

    // The database key: [Database] Password. Read only; never written by the program.
    QString databasePassword() const;

    QString str_zg;
    QString str_kj;
    QString str_skr;
    QString str_bt;
    QString str_qy;
    QString strdyf;
    QString strdyfs1;
    QString strdyfs2;
    QString str_skdw;
    QString str_swdjh;
    QString str_jqbm;
    QString strskfbh;
    QString strfpdm;
    QString strbl1;
    QString strbl2;
    QString strbl3;
    QString str_fkfs;
    QString str_hylb;

private:
    QString path_;
};
