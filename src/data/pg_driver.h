#pragma once
// Interim: Qt's own driver until ours lands.
class PgDriver {
public:
    static constexpr auto kName = "QPSQL";
    static void registerDriver() {}
};
