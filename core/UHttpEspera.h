#pragma once
// Waits for a network reply on the calling thread (the screen keeps
// repainting), aborting it once `limiteMs` has passed. True when the request
// body went out whole, so a failure can tell sending from receiving.
class QNetworkReply;

bool HttpRespostaAguardar(QNetworkReply* reply, int limiteMs);
