/*
 * A plain record of six user text fields, with no behaviour.
 */
#pragma once

#include <QString>

// The signed-in user record.
class clsUser {
public:
    QString Name_First;
    QString Name_Middle;
    QString Name_Last;
    QString name_init;
    QString UserID;
    QString UserGroup;
};
