#pragma once
// Phone numbers as the chat gateway takes them.
#include <QString>

// The phone of a customer's list entry "<phone> - <note>": digits in the note are no part of it.
QString TelefoneDaLista(const QString& texto);
// The chat number of a phone, typed or from the list (its note left out): 10 or
// 11 digits are a Brazilian number with its area code and get the country code
// 55 in front; 12 or 13 digits beginning with 55 already carry it; anything
// else is no number (empty). By length, never by the first digits alone: area
// code 55 is a Brazilian area too.
QString TelefoneChatNumero(const QString& texto);
