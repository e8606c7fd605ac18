<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr_FR">
<context>
    <name>ChooserEntries</name>
    <message>
        <source>%1 octets</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>Kio</source>
        <translation>KiB</translation>
    </message>
    <message>
        <source>Mio</source>
        <translation>MiB</translation>
    </message>
    <message>
        <source>Gio</source>
        <translation>GiB</translation>
    </message>
    <message>
        <source>Tio</source>
        <translation>TiB</translation>
    </message>
    <message>
        <source>Dossier</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Fichier %1</source>
        <translation>%1 file</translation>
    </message>
</context>
<context>
    <name>CsvExport</name>
    <message>
        <source>Erreur lors de l&apos;export CSV : </source>
        <translation>Error during the CSV export: </translation>
    </message>
</context>
<context>
    <name>DarkCount</name>
    <message>
        <source>La mesure n&apos;est pas valide, de la lumière a du arriver sur la photodiode...</source>
        <translation>The measurement is not valid: light must have reached the photodiode...</translation>
    </message>
    <message>
        <source>La mesure n&apos;est pas valide, l&apos;horloge du PC a été changée pendant la mesure...</source>
        <translation>The measurement is not valid: the PC&apos;s clock was changed during the measurement...</translation>
    </message>
    <message>
        <source>La valeur finale (%1.5f) est trop importante ! Il doit y avoir des fuites de lumière...</source>
        <translation>The final value (%1.5f) is too large! Light must be leaking in...</translation>
    </message>
    <message>
        <source>La valeur finale (%1.5f) est trop faible ! Le compteur de la photodiode n&apos;a pas avancé pendant la mesure...</source>
        <translation>The final value (%1.5f) is too small! The photodiode&apos;s counter did not move during the measurement...</translation>
    </message>
</context>
<context>
    <name>DataTable</name>
    <message>
        <source>Les index doivent être des nombres entiers à partir de 1 !</source>
        <translation>The indexes must be whole numbers from 1!</translation>
    </message>
    <message>
        <source>Index d&apos;arrivée inférieur à l&apos;index de depart !!</source>
        <translation>End index lower than the start index!!</translation>
    </message>
    <message>
        <source>Index d&apos;arrivée supérieur au nombre de points !!</source>
        <translation>End index greater than the number of points!!</translation>
    </message>
    <message>
        <source>Téléchargement de la mémoire du capteur en cours : réessayez quand il sera terminé.</source>
        <translation>The sensor&apos;s memory is being downloaded: try again when it has finished.</translation>
    </message>
    <message>
        <source>Sauvegarde des données en cours : réessayez dans un instant.</source>
        <translation>The data are being saved: try again in a moment.</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Temp °C</source>
        <translation>Temp °C</translation>
    </message>
    <message>
        <source>Tp Ciel °C</source>
        <translation>Sky T °C</translation>
    </message>
    <message>
        <source>Pluie</source>
        <translation>Rain</translation>
    </message>
    <message>
        <source>Magnitude</source>
        <translation>Magnitude</translation>
    </message>
    <message>
        <source>Lumière</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Dir. Vent (°)</source>
        <translation>Wind dir. (°)</translation>
    </message>
    <message>
        <source>Vent (%s)</source>
        <translation>Wind (%s)</translation>
    </message>
    <message>
        <source>Humidité (%)</source>
        <translation>Humidity (%)</translation>
    </message>
    <message>
        <source>OUI</source>
        <translation>YES</translation>
    </message>
    <message>
        <source>NON</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Affichage des données des %1.0f dernier(s) jour(s) : %d données</source>
        <translation>Data of the last %1.0f day(s): %d points</translation>
    </message>
</context>
<context>
    <name>FileChooser</name>
    <message>
        <source>%1
Ce fichier n&apos;est pas un programme que vous pouvez exécuter.</source>
        <translation>%1
This file is not a program you can run.</translation>
    </message>
</context>
<context>
    <name>GraphPages</name>
    <message>
        <source>Zoom arrière</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Zoom avant</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Echelle auto</source>
        <translation>Auto scale</translation>
    </message>
    <message>
        <source>Translater automatiquement</source>
        <translation>Follow automatically</translation>
    </message>
    <message>
        <source>Grille</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Légende</source>
        <translation>Legend</translation>
    </message>
    <message>
        <source>Rose des vents</source>
        <translation>Wind rose</translation>
    </message>
    <message>
        <source>Echelle Auto</source>
        <translation>Auto scale</translation>
    </message>
    <message>
        <source>Echelle Fixe</source>
        <translation>Fixed scale</translation>
    </message>
    <message>
        <source>Graphe temporel</source>
        <translation>Time graph</translation>
    </message>
    <message>
        <source>Ne voir que la médiane des 31 derniers points (10 minutes)</source>
        <translation>Show only the median of the last 31 points (10 minutes)</translation>
    </message>
    <message>
        <source>Fond ciel (Magn/sec²)</source>
        <translation>Sky background (Mag/sec²)</translation>
    </message>
    <message>
        <source>Fond ciel (Log A.U)</source>
        <translation>Sky background (Log A.U)</translation>
    </message>
    <message>
        <source>NB : les points sombres datent de plus de 2 hrs et ont 24 heures d&apos;age maximum.</source>
        <translation>NB: dark points are more than 2 hrs old and are at most 24 hours old.</translation>
    </message>
</context>
<context>
    <name>GraphScale</name>
    <message>
        <source>Jan</source>
        <translation>Jan</translation>
    </message>
    <message>
        <source>Fev</source>
        <translation>Feb</translation>
    </message>
    <message>
        <source>Mar</source>
        <translation>Mar</translation>
    </message>
    <message>
        <source>Avr</source>
        <translation>Apr</translation>
    </message>
    <message>
        <source>Mai</source>
        <translation>May</translation>
    </message>
    <message>
        <source>Jui</source>
        <translation>Jun</translation>
    </message>
    <message>
        <source>Jul</source>
        <translation>Jul</translation>
    </message>
    <message>
        <source>Aou</source>
        <translation>Aug</translation>
    </message>
    <message>
        <source>Sep</source>
        <translation>Sep</translation>
    </message>
    <message>
        <source>Oct</source>
        <translation>Oct</translation>
    </message>
    <message>
        <source>Nov</source>
        <translation>Nov</translation>
    </message>
    <message>
        <source>Dec</source>
        <translation>Dec</translation>
    </message>
    <message>
        <source>Di</source>
        <translation>Su</translation>
    </message>
    <message>
        <source>Lu</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Ma</source>
        <translation>Tu</translation>
    </message>
    <message>
        <source>Me</source>
        <translation>We</translation>
    </message>
    <message>
        <source>je</source>
        <translation>Th</translation>
    </message>
    <message>
        <source>Ve</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sa</source>
        <translation>Sa</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source> n&apos;a pas le bon format !</source>
        <translation> does not have the right format!</translation>
    </message>
    <message>
        <source>Ne peut effacer ce fichier [%s], des droits administrateurs sont sans doute requis !</source>
        <translation>Cannot delete this file [%s], administrator rights are probably required!</translation>
    </message>
    <message>
        <source>Le chemin suivant [%s] n&apos;existe pas et ne peut pas être créé, le programme sera terminé !</source>
        <translation>The following path [%s] does not exist and cannot be created, the program will end!</translation>
    </message>
    <message>
        <source>Erreur ! Ne peut copier [%s]  vers [%s] !</source>
        <translation>Error! Cannot copy [%s]  to [%s]!</translation>
    </message>
    <message>
        <source>Erreur grave au démarrage : [%s] !</source>
        <translation>Serious error at start-up: [%s]!</translation>
    </message>
    <message>
        <source>%d an(s) </source>
        <translation>%d year(s) </translation>
    </message>
    <message>
        <source>%d mois </source>
        <translation>%d month(s) </translation>
    </message>
    <message>
        <source>%d jour(s) </source>
        <translation>%d day(s) </translation>
    </message>
    <message>
        <source>%d Heure(s) </source>
        <translation>%d Hour(s) </translation>
    </message>
    <message>
        <source>%d Min(s) </source>
        <translation>%d Min(s) </translation>
    </message>
    <message>
        <source>N&apos;est pas un fichier éxécutable valide : </source>
        <translation>Is not a valid executable file: </translation>
    </message>
    <message>
        <source>Fichier non trouvé : </source>
        <translation>File not found: </translation>
    </message>
    <message>
        <source>Erreur lors du lancement de </source>
        <translation>Error while starting </translation>
    </message>
    <message>
        <source>Le chemin spécifié n&apos;a pas été trouvé !</source>
        <translation>The specified path was not found!</translation>
    </message>
    <message>
        <source>Le fichier spécifié n&apos;a pas été trouvé !</source>
        <translation>The specified file was not found!</translation>
    </message>
    <message>
        <source>Le système n&apos;a plus de ressource mémoire !</source>
        <translation>The system is out of memory!</translation>
    </message>
    <message>
        <source>Le fichier .exe n&apos;est pas valide !</source>
        <translation>The program file is not valid!</translation>
    </message>
    <message>
        <source>Le programme Brumacast fonctionne déjà, ouvrir une autre session ?</source>
        <translation>Brumacast is already running, open another session?</translation>
    </message>
    <message>
        <source>Ne peut ouvrir le port COM%d !</source>
        <translation>Cannot open port COM%d!</translation>
    </message>
    <message>
        <source>Erreur inconnue</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Erreur d&apos;écriture sur COM%d [%d,%d] !</source>
        <translation>Write error on COM%d [%d,%d]!</translation>
    </message>
    <message>
        <source>Erreur de lecture port COM%d (Entete)  lus=%d (octets), attendus=%d! (octets) !</source>
        <translation>Read error on port COM%d (header)  read=%d (bytes), expected=%d! (bytes)!</translation>
    </message>
    <message>
        <source>Erreur de lecture port COM%d (Données) lus=%d (octets), attendus=%d! (octets) !</source>
        <translation>Read error on port COM%d (data) read=%d (bytes), expected=%d! (bytes)!</translation>
    </message>
    <message>
        <source>Pas de réponse du système distant (COM%d)</source>
        <translation>No answer from the remote system (COM%d)</translation>
    </message>
    <message>
        <source>Erreur de checksum !!</source>
        <translation>Checksum error!!</translation>
    </message>
    <message>
        <source>Erreur de lecture des données EEPROM, index : </source>
        <translation>Error reading the EEPROM data, index: </translation>
    </message>
    <message>
        <source>Lecture des données EEPROM interrompue, index : </source>
        <translation>EEPROM data read interrupted, index: </translation>
    </message>
    <message>
        <source>Erreur de lecture des données EEPROM, pointeur mémoire invalide : </source>
        <translation>Error reading the EEPROM data, invalid memory pointer: </translation>
    </message>
    <message>
        <source>Erreur d&apos;affichage -&gt; </source>
        <translation>Display error -&gt; </translation>
    </message>
    <message>
        <source>Erreur d&apos;affichage sur le point n° %d -&gt; </source>
        <translation>Display error on point no. %d -&gt; </translation>
    </message>
    <message>
        <source>Echelle Max/24h: %1.0f </source>
        <translation>Max scale/24h: %1.0f </translation>
    </message>
    <message>
        <source>Erreur dans la procédure &quot;AffData_threadOver&quot;, message -&gt; </source>
        <translation>Error in procedure &quot;AffData_threadOver&quot;, message -&gt; </translation>
    </message>
    <message>
        <source>Erreur lors de la fermeture de l&apos;application : </source>
        <translation>Error while closing the application: </translation>
    </message>
    <message>
        <source>Le gain IR ne peut pas être changé : les gains du Kestrix n&apos;ont pas été lus (Kestrix absent ?).</source>
        <translation>The IR gain cannot be changed: the Kestrix&apos;s gains were not read (Kestrix missing?).</translation>
    </message>
    <message>
        <source>Le gain IR %d ne peut pas être atteint avec l&apos;étage 1 du Kestrix (réglage %d).</source>
        <translation>The IR gain %d cannot be reached with the Kestrix&apos;s stage 1 (setting %d).</translation>
    </message>
    <message>
        <source>Le fichier ligne texte doit être donné par son chemin complet, commençant par « / ».</source>
        <translation>The one-line text file must be given by its full path, starting with &quot;/&quot;.</translation>
    </message>
    <message>
        <source> Le port COM%d reste en service.</source>
        <translation> Port COM%d stays in use.</translation>
    </message>
    <message>
        <source>Les paramètres n&apos;ont pas pu être enregistrés, ils seront perdus à la fermeture du programme : </source>
        <translation>The settings could not be saved, they will be lost when the program closes: </translation>
    </message>
    <message>
        <source>La configuration n&apos;a pas été envoyée au Kestrix (%s). Envoyez-la de nouveau par Options &gt; Configuration.</source>
        <translation>The configuration was not sent to the Kestrix (%s). Send it again from Options &gt; Configuration.</translation>
    </message>
    <message>
        <source>Échange abandonné : le port COM%d se ferme</source>
        <translation>Exchange given up: port COM%d is closing</translation>
    </message>
    <message>
        <source>Ok, paramètres de configuration envoyés au Kestrix !</source>
        <translation>Ok, configuration settings sent to the Kestrix!</translation>
    </message>
    <message>
        <source> n&apos;est pas une valeur entière valide !</source>
        <translation> is not a valid integer value!</translation>
    </message>
    <message>
        <source>Nombre trop grand par rapport à :</source>
        <translation>Number too large compared with: </translation>
    </message>
    <message>
        <source>Nombre trop petit par rapport à  :</source>
        <translation>Number too small compared with: </translation>
    </message>
    <message>
        <source>L&apos;enregistrement de la classe &quot;%s&quot; a échoué, vous devez executer ce programme en tant qu&apos;administrateur : [%s]</source>
        <translation>Registering the class &quot;%s&quot; failed, you must run this program as administrator: [%s]</translation>
    </message>
    <message>
        <source>Attention : le moniteur &quot;%s&quot; est introuvable ou n&apos;est pas exécutable ; les classes sont enregistrées avec ce chemin, où il devra être installé.</source>
        <translation>Warning: the monitor &quot;%s&quot; is missing or not executable; the classes are registered with this path, where it must be installed.</translation>
    </message>
    <message>
        <source>Erreur lors de la sauvegarde périodique -&gt; </source>
        <translation>Error during the periodic save -&gt; </translation>
    </message>
    <message>
        <source>Entrée incorrecte !</source>
        <translation>Incorrect entry!</translation>
    </message>
</context>
<context>
    <name>ReadingView</name>
    <message>
        <source>Pas disponible</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>NUIT &quot;GRISE&quot;</source>
        <translation>&quot;GREY&quot; NIGHT</translation>
    </message>
    <message>
        <source>TRES COUVERT</source>
        <translation>VERY CLOUDY</translation>
    </message>
    <message>
        <source>COUVERT</source>
        <translation>CLOUDY</translation>
    </message>
    <message>
        <source>DEGAGE</source>
        <translation>CLEAR</translation>
    </message>
    <message>
        <source>TRES HUMIDE</source>
        <translation>VERY HUMID</translation>
    </message>
    <message>
        <source>HUMIDE</source>
        <translation>HUMID</translation>
    </message>
    <message>
        <source>SEC</source>
        <translation>DRY</translation>
    </message>
    <message>
        <source>TRES VENTEUX</source>
        <translation>VERY WINDY</translation>
    </message>
    <message>
        <source>VENTEUX</source>
        <translation>WINDY</translation>
    </message>
    <message>
        <source>CALME</source>
        <translation>CALM</translation>
    </message>
    <message>
        <source>NUIT NOIRE</source>
        <translation>DARK NIGHT</translation>
    </message>
    <message>
        <source>Nuit noire sans Lune</source>
        <translation>Dark night without Moon</translation>
    </message>
    <message>
        <source>Crépuscule terminant, présence de Lune ou de forte pollution lumineuse...</source>
        <translation>End of twilight, Moon up or strong light pollution...</translation>
    </message>
    <message>
        <source>CREPUSCULE</source>
        <translation>TWILIGHT</translation>
    </message>
    <message>
        <source>Crépuscule avancé</source>
        <translation>Late twilight</translation>
    </message>
    <message>
        <source>JOUR</source>
        <translation>DAY</translation>
    </message>
    <message>
        <source>Jour (Soleil levé)</source>
        <translation>Day (Sun up)</translation>
    </message>
    <message>
        <source>Actif</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Non Actif</source>
        <translation>Not active</translation>
    </message>
    <message>
        <source>OUI</source>
        <translation>YES</translation>
    </message>
    <message>
        <source>NON</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Pas de données</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>Dégivrage actif</source>
        <translation>Defrosting on</translation>
    </message>
    <message>
        <source>Séchage consécutif à la pluie/neige</source>
        <translation>Drying after rain/snow</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>N-NE</source>
        <translation>N-NE</translation>
    </message>
    <message>
        <source>NE</source>
        <translation>NE</translation>
    </message>
    <message>
        <source>E-NE</source>
        <translation>E-NE</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>E-SE</source>
        <translation>E-SE</translation>
    </message>
    <message>
        <source>SE</source>
        <translation>SE</translation>
    </message>
    <message>
        <source>S-SE</source>
        <translation>S-SE</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>S-SO</source>
        <translation>S-SW</translation>
    </message>
    <message>
        <source>SO</source>
        <translation>SW</translation>
    </message>
    <message>
        <source>O-SO</source>
        <translation>W-SW</translation>
    </message>
    <message>
        <source>O</source>
        <translation>W</translation>
    </message>
    <message>
        <source>W-NO</source>
        <translation>W-NW</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NW</translation>
    </message>
    <message>
        <source>N-NO</source>
        <translation>N-NW</translation>
    </message>
</context>
<context>
    <name>Statistics</name>
    <message>
        <source>La date de fin doit être postérieure à la date de début !</source>
        <translation>The end date must be after the start date!</translation>
    </message>
    <message>
        <source>%1.1f J</source>
        <translation>%1.1f d</translation>
    </message>
    <message>
        <source>%d blocs</source>
        <translation>%d blocks</translation>
    </message>
    <message>
        <source>%1.2f Jrs</source>
        <translation>%1.2f days</translation>
    </message>
    <message>
        <source>N/D</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>Jour/Nuit</source>
        <translation>Day/Night</translation>
    </message>
    <message>
        <source>Nuit</source>
        <translation>Night</translation>
    </message>
    <message>
        <source>Jour</source>
        <translation>Day</translation>
    </message>
    <message>
        <source> Température (Moyenne)</source>
        <translation> Temperature (average)</translation>
    </message>
    <message>
        <source> % ciel sans nuages</source>
        <translation> % cloudless sky</translation>
    </message>
    <message>
        <source> Blocs continus de ciel sans nuages &gt;2h</source>
        <translation> Continuous cloudless blocks &gt;2h</translation>
    </message>
    <message>
        <source> % continus de ciel sans nuages &gt;2h</source>
        <translation> % continuous cloudless sky &gt;2h</translation>
    </message>
    <message>
        <source> Nb d&apos;heures pluie/neige</source>
        <translation> Hours of rain/snow</translation>
    </message>
    <message>
        <source>Humidité Moyenne (%)</source>
        <translation>Average humidity (%)</translation>
    </message>
    <message>
        <source>Humidité Max (%)</source>
        <translation>Maximum humidity (%)</translation>
    </message>
    <message>
        <source>Humidité Min (%)</source>
        <translation>Minimum humidity (%)</translation>
    </message>
    <message>
        <source>Vent (Moyenne)</source>
        <translation>Wind (average)</translation>
    </message>
    <message>
        <source>Vent (Maximum)</source>
        <translation>Wind (maximum)</translation>
    </message>
    <message>
        <source>Vent (Median)</source>
        <translation>Wind (median)</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>Affichage des données des %1.0f dernier(s) jour(s)</source>
        <translation>Showing the data of the last %1.0f day(s)</translation>
    </message>
    <message>
        <source>En vert clair, SI le vent est inférieur à %d</source>
        <translation>In light green, IF the wind is below %d</translation>
    </message>
    <message>
        <source> + ciel trés dégagé (Tciel&lt;%d°C) + pas de pluie, et ciel noir (Magn/sec²&gt;%1.0f)</source>
        <translation> + very clear sky (Tsky&lt;%d°C) + no rain, and dark sky (Mag/sec²&gt;%1.0f)</translation>
    </message>
    <message>
        <source>Affiché à </source>
        <translation>Shown at </translation>
    </message>
    <message>
        <source> enregistrements</source>
        <translation> records</translation>
    </message>
    <message>
        <source>Récupère les donnée(s) EEPROM Kestrix : %d/%d</source>
        <translation>Reading the Kestrix EEPROM data: %d/%d</translation>
    </message>
    <message>
        <source>A récupéré %d donnée(s) EEPROM Kestrix</source>
        <translation>Read %d Kestrix EEPROM record(s)</translation>
    </message>
    <message>
        <source>%d données totales</source>
        <translation>%d points in all</translation>
    </message>
    <message>
        <source>   Transfert FTP en cours (</source>
        <translation>   FTP upload running (</translation>
    </message>
    <message>
        <source>   Transfert FTP en attente (</source>
        <translation>   FTP upload waiting (</translation>
    </message>
    <message>
        <source>Erreur : </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Erreur : fichier météo non écrit -&gt; </source>
        <translation>Error: weather file not written -&gt; </translation>
    </message>
</context>
<context>
    <name>TDataTablePage</name>
    <message>
        <source>  Date de la première donnée</source>
        <translation>  Date of the first point</translation>
    </message>
    <message>
        <source>Nettoyer données</source>
        <translation>Clean data</translation>
    </message>
    <message>
        <source>Effacement de données</source>
        <translation>Delete data</translation>
    </message>
    <message>
        <source>Index de départ</source>
        <translation>Start index</translation>
    </message>
    <message>
        <source>Recupère l&apos;index courant</source>
        <translation>Takes the selected point&apos;s index</translation>
    </message>
    <message>
        <source>Index de d&apos;arrivée</source>
        <translation>End index</translation>
    </message>
    <message>
        <source>Executer</source>
        <translation>Execute</translation>
    </message>
</context>
<context>
    <name>TFormConfigBrumac</name>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Connectivité</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Port série RS232</source>
        <translation>RS232 serial port</translation>
    </message>
    <message>
        <source> Numéro de port série COM RS232</source>
        <translation> RS232 COM serial port number</translation>
    </message>
    <message>
        <source> Port série COM sur BlueTooth</source>
        <translation> COM serial port over BlueTooth</translation>
    </message>
    <message>
        <source>Config Kestrix</source>
        <translation>Kestrix setup</translation>
    </message>
    <message>
        <source>Mémoire interne Kestrix (EEPROM)</source>
        <translation>Kestrix internal memory (EEPROM)</translation>
    </message>
    <message>
        <source> Intervalle d&apos;enregistrement</source>
        <translation> Recording interval</translation>
    </message>
    <message>
        <source>Enregistrement interne EEPROM  dans le Kestrix.</source>
        <translation>Internal EEPROM recording in the Kestrix.</translation>
    </message>
    <message>
        <source>10 secondes</source>
        <translation>10 seconds</translation>
    </message>
    <message>
        <source>30 secondes</source>
        <translation>30 seconds</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>2 minutes</source>
        <translation>2 minutes</translation>
    </message>
    <message>
        <source>3 minutes</source>
        <translation>3 minutes</translation>
    </message>
    <message>
        <source>5 minutes</source>
        <translation>5 minutes</translation>
    </message>
    <message>
        <source>10 minutes</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>15 minutes</source>
        <translation>15 minutes</translation>
    </message>
    <message>
        <source>20 minutes</source>
        <translation>20 minutes</translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>45 minutes</source>
        <translation>45 minutes</translation>
    </message>
    <message>
        <source>1 heure</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source> Durée d&apos;enregistrement possible</source>
        <translation> Possible recording time</translation>
    </message>
    <message>
        <source>Temps d&apos;enregistrement par l&apos;EEPROM interne au kestrix</source>
        <translation>Recording time of the Kestrix&apos;s internal EEPROM</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>NB : ceci définit le temps d&apos;enregistrement EEPROM entre deux mesures lorsque le logiciel PC n&apos;est pas actif</source>
        <translation>NB: this sets the EEPROM recording time between two measurements while the PC software is not running</translation>
    </message>
    <message>
        <source>Spécial</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>Interdire le réchauffage du capteur de pluie </source>
        <translation>Forbid heating the rain sensor </translation>
    </message>
    <message>
        <source>NB : celui-ci est actif quand il pleut, ou quand l&apos;hydrométrie est élévée et la température basse. </source>
        <translation>NB: it is on when it rains, or when the humidity is high and the temperature low. </translation>
    </message>
    <message>
        <source>Photodiode</source>
        <translation>Photodiode</translation>
    </message>
    <message>
        <source>Temps d&apos;intégration de la photodiode (30s mini)</source>
        <translation>Photodiode integration time (30 s min.)</translation>
    </message>
    <message>
        <source>60</source>
        <translation>60</translation>
    </message>
    <message>
        <source>Sec</source>
        <translation>Sec</translation>
    </message>
    <message>
        <source>Courant d&apos;obscurité photodiode (ticks par 1/100sec)</source>
        <translation>Photodiode dark count (ticks per 1/100 sec)</translation>
    </message>
    <message>
        <source>0.0025</source>
        <translation>0.0025</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Effectue la mesure automatique du courant d&apos;obscurité...</source>
        <translation>Measures the dark count automatically...</translation>
    </message>
    <message>
        <source>Gain capteur IR (Couverture du ciel)</source>
        <translation>IR sensor gain (sky cover)</translation>
    </message>
    <message>
        <source>Valeur du gain (étage 1 et 2) </source>
        <translation>Gain value (stages 1 and 2) </translation>
    </message>
    <message>
        <source>Attention, toute mauvaise valeur peut compromettre la mesure de la couverture nuageuse!</source>
        <translation>Beware, any wrong value can spoil the cloud cover measurement!</translation>
    </message>
    <message>
        <source>505</source>
        <translation>505</translation>
    </message>
    <message>
        <source>Facteur de correction d&apos;humidité</source>
        <translation>Humidity correction factor</translation>
    </message>
    <message>
        <source>Facteur de correction (0.8 à 1.2)</source>
        <translation>Correction factor (0.8 to 1.2)</translation>
    </message>
    <message>
        <source>Attention, cette valeur doit être changée en connaissance de cause...</source>
        <translation>Beware, change this value only if you know why...</translation>
    </message>
    <message>
        <source>1.0</source>
        <translation>1.0</translation>
    </message>
    <message>
        <source>Configuration interne Kestrix</source>
        <translation>Kestrix internal setup</translation>
    </message>
    <message>
        <source> Date interne</source>
        <translation> Internal date</translation>
    </message>
    <message>
        <source>Date interne dans le Kestrix</source>
        <translation>Internal date in the Kestrix</translation>
    </message>
    <message>
        <source> Temps écoulé</source>
        <translation> Time elapsed</translation>
    </message>
    <message>
        <source>Temps écoulé depuis le dernier boot du Kestrix</source>
        <translation>Time elapsed since the Kestrix last started</translation>
    </message>
    <message>
        <source>Fichiers de sortie</source>
        <translation>Output files</translation>
    </message>
    <message>
        <source> Fichier d&apos;enregistrement binaire</source>
        <translation> Binary data file</translation>
    </message>
    <message>
        <source>Fichier binaire contenant toute les données accumulées au fil du temps...</source>
        <translation>Binary file holding all the data gathered over time...</translation>
    </message>
    <message>
        <source> Intervalle d&apos;enregistrement auto</source>
        <translation> Automatic save interval</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
    <message>
        <source> Minutes</source>
        <translation> Minutes</translation>
    </message>
    <message>
        <source>Intervalle de temps entre chaque enregistrement de points dans le fichier/graphique de données</source>
        <translation>Time between two points stored in the data file/graph</translation>
    </message>
    <message>
        <source>20s (1x)</source>
        <translation>20s (1x)</translation>
    </message>
    <message>
        <source>40s (2x)</source>
        <translation>40s (2x)</translation>
    </message>
    <message>
        <source>60s (3x)</source>
        <translation>60s (3x)</translation>
    </message>
    <message>
        <source>120s (6x)</source>
        <translation>120s (6x)</translation>
    </message>
    <message>
        <source>300s (15x)</source>
        <translation>300s (15x)</translation>
    </message>
    <message>
        <source>600s (30x)</source>
        <translation>600s (30x)</translation>
    </message>
    <message>
        <source> Nbre de mois de données</source>
        <translation> Months of data</translation>
    </message>
    <message>
        <source>Indique le nombre de mois de données à charger au démarrage du logiciel</source>
        <translation>How many months of data to load when the program starts</translation>
    </message>
    <message>
        <source>Fichier ligne texte à ligne unique avec dernières informations</source>
        <translation>One-line text file with the latest information</translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Compatible Boltwood Cloud Sensor I</source>
        <translation>Compatible Boltwood Cloud Sensor I</translation>
    </message>
    <message>
        <source>Compatible Boltwood Cloud Sensor II</source>
        <translation>Compatible Boltwood Cloud Sensor II</translation>
    </message>
    <message>
        <source> Fichier</source>
        <translation> File</translation>
    </message>
    <message>
        <source>Un fichier &quot;infodata.txt&quot; est automatiquement écrit ici :</source>
        <translation>A file &quot;infodata.txt&quot; is written automatically here:</translation>
    </message>
    <message>
        <source>....</source>
        <translation>....</translation>
    </message>
    <message>
        <source>Affichages</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Afficher les données QUE de(s) dernier(e)s </source>
        <translation>Show ONLY the data of the last </translation>
    </message>
    <message>
        <source>24 heures</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>2 jours</source>
        <translation>2 days</translation>
    </message>
    <message>
        <source>10 jours</source>
        <translation>10 days</translation>
    </message>
    <message>
        <source>30 jours</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>2 mois</source>
        <translation>2 months</translation>
    </message>
    <message>
        <source>6 mois</source>
        <translation>6 months</translation>
    </message>
    <message>
        <source>1 année</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>toutes</source>
        <translation>all</translation>
    </message>
    <message>
        <source>(Ceci permet d&apos;afficher les dernieres données plus rapidement)</source>
        <translation>(This shows the latest data faster)</translation>
    </message>
    <message>
        <source>Magnitude fond de ciel</source>
        <translation>Sky background magnitude</translation>
    </message>
    <message>
        <source>Afficher la magnitude par seconde carré, sinon afficher sous forme d&apos;unité arbitraire de luminosité de fond de ciel</source>
        <translation>Show the magnitude per square second, else show the sky background brightness in arbitrary units</translation>
    </message>
    <message>
        <source>Logs/Journaux</source>
        <translation>Logs</translation>
    </message>
    <message>
        <source>Fichier log d&apos;exploitation : log.txt</source>
        <translation>Operation log file: log.txt</translation>
    </message>
    <message>
        <source>Niveau des messages </source>
        <translation>Message level </translation>
    </message>
    <message>
        <source>Basique</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>Expert</source>
        <translation>Expert</translation>
    </message>
    <message>
        <source>Un fichier est généré par 24h</source>
        <translation>One file is made every 24 h</translation>
    </message>
    <message>
        <source>Fichier log des connexions FTP</source>
        <translation>Log file of the FTP connections</translation>
    </message>
    <message>
        <source>Critères fermeture urgence</source>
        <translation>Emergency close criteria</translation>
    </message>
    <message>
        <source>Critère fermeture abri/dôme (Commande du relais interne Kestrix)</source>
        <translation>Shelter/dome close criteria (Kestrix internal relay)</translation>
    </message>
    <message>
        <source>Fermer le dome/abri selon les critères suivants</source>
        <translation>Close the dome/shelter by the following criteria</translation>
    </message>
    <message>
        <source>NB : Le critère &quot;pluie&quot; ferme l&apos;abri/dôme quelque soient les critères, ou l&apos;activation des critères suivants.</source>
        <translation>NB: the &quot;rain&quot; criterion closes the shelter/dome whatever the criteria, or whether the following criteria are on.</translation>
    </message>
    <message>
        <source>Ferme l&apos;abri/dôme si un des critères suivant est supérieur à :</source>
        <translation>Closes the shelter/dome if one of the following criteria is above:</translation>
    </message>
    <message>
        <source> Température du ciel-sol</source>
        <translation> Sky-ground temperature</translation>
    </message>
    <message>
        <source>-20</source>
        <translation>-20</translation>
    </message>
    <message>
        <source>(°C)</source>
        <translation>(°C)</translation>
    </message>
    <message>
        <source>(20 à -75)</source>
        <translation>(20 to -75)</translation>
    </message>
    <message>
        <source> Taux d&apos;humidité</source>
        <translation> Humidity</translation>
    </message>
    <message>
        <source>80</source>
        <translation>80</translation>
    </message>
    <message>
        <source>(%RH)</source>
        <translation>(%RH)</translation>
    </message>
    <message>
        <source>(0 à 100)</source>
        <translation>(0 to 100)</translation>
    </message>
    <message>
        <source> Vent</source>
        <translation> Wind</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>(km/h)</source>
        <translation>(km/h)</translation>
    </message>
    <message>
        <source>(0 à 255)</source>
        <translation>(0 to 255)</translation>
    </message>
    <message>
        <source> Nuit/Jour</source>
        <translation> Night/Day</translation>
    </message>
    <message>
        <source>Activé</source>
        <translation>On</translation>
    </message>
    <message>
        <source>NB : Ces valeurs sont envoyées au Kestrix, qui les gère sans PC allumé, ni connecté au Kestrix</source>
        <translation>NB: these values are sent to the Kestrix, which applies them with no PC on or connected to it</translation>
    </message>
    <message>
        <source> Jouer un son (.wav) lorsque cet événement se produit </source>
        <translation> Play a sound (.wav) when this event happens </translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Ne pas jouer le son</source>
        <translation>Do not play the sound</translation>
    </message>
    <message>
        <source>Laisser la case vide pour aucun son à jouer</source>
        <translation>Leave the box empty to play no sound</translation>
    </message>
    <message>
        <source> Executer le programme lorsque cet événement se produit </source>
        <translation> Run the program when this event happens </translation>
    </message>
    <message>
        <source>Ne pas executer le fichier</source>
        <translation>Do not run the file</translation>
    </message>
    <message>
        <source>Laisser la case vide si aucun programme n&apos;est choisi</source>
        <translation>Leave the box empty when no program is chosen</translation>
    </message>
    <message>
        <source>Seuils</source>
        <translation>Thresholds</translation>
    </message>
    <message>
        <source>Seuils de couverture nuageuse</source>
        <translation>Cloud cover thresholds</translation>
    </message>
    <message>
        <source> Au-dessus de cette température de ciel, ce dernier sera considéré comme totalement couvert</source>
        <translation> Above this sky temperature, the sky is taken as fully covered</translation>
    </message>
    <message>
        <source>-10</source>
        <translation>-10</translation>
    </message>
    <message>
        <source> Au-dessus de cette température de ciel, ce dernier sera considéré comme partiellement couvert</source>
        <translation> Above this sky temperature, the sky is taken as partly covered</translation>
    </message>
    <message>
        <source>Seuils de vitesses de vent</source>
        <translation>Wind speed thresholds</translation>
    </message>
    <message>
        <source> Au-dessus de cette vitesse de Vent, les conditions seront très venteuses</source>
        <translation> Above this wind speed, conditions are very windy</translation>
    </message>
    <message>
        <source>15</source>
        <translation>15</translation>
    </message>
    <message>
        <source> Au-dessus de cette vitesse de Vent, les conditions seront un peu venteuses</source>
        <translation> Above this wind speed, conditions are somewhat windy</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source> Jouer un son lorsque de bonnes conditions se produisent</source>
        <translation> Play a sound when good conditions come</translation>
    </message>
    <message>
        <source>Bonne conditions =  peu de vent, ciel dégagé, nuit noire... (en vert sur le graphique couverture nuageuses)</source>
        <translation>Good conditions = little wind, clear sky, dark night... (green on the cloud cover graph)</translation>
    </message>
    <message>
        <source>Ne joue pas le fichier</source>
        <translation>Do not play the file</translation>
    </message>
    <message>
        <source> Jouer un son lorsque la perte de bonnes conditions se produit</source>
        <translation> Play a sound when good conditions are lost</translation>
    </message>
    <message>
        <source>Perte de bonne conditions =  trop de vent, ciel couvert, nuit trop claire... (passage au rouge dans le graphique)</source>
        <translation>Good conditions lost = too much wind, cloudy sky, night too bright... (turning red on the graph)</translation>
    </message>
    <message>
        <source>Efface le fichier</source>
        <translation>Clear the file</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ceci va durer deux minutes, SVP réalisez cette calibration la nuit avec un cache qui empêche la moindre lumière d&apos;atteindre la photodiode ! Continuer ?</source>
        <translation>This will take two minutes. Please run this calibration at night with a cover that keeps every bit of light from reaching the photodiode! Continue?</translation>
    </message>
    <message>
        <source>%1.1f Jours</source>
        <translation>%1.1f days</translation>
    </message>
    <message>
        <source>%1.2f Heures</source>
        <translation>%1.2f hours</translation>
    </message>
    <message>
        <source>Fichiers sons (*.wav)</source>
        <translation>Sound files (*.wav)</translation>
    </message>
    <message>
        <source>Executables (*)</source>
        <translation>Programs (*)</translation>
    </message>
    <message>
        <source>Tout fichiers (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>TFormDlgDarkCompute</name>
    <message>
        <source>Cette fiche permet de mesurer le courant d&apos;obscurité de la photodiode.</source>
        <translation>This form measures the photodiode&apos;s dark count.</translation>
    </message>
    <message>
        <source>Ne réaliser cette mesure QUE de nuit sans Lune, et cachez la fenêtre de la photodiode avec un masque opaque à la lumière.</source>
        <translation>Take this measurement ONLY on a moonless night, and cover the photodiode&apos;s window with a light-tight mask.</translation>
    </message>
    <message>
        <source>Une fois le masque positionné, cliquer sur le bouton &quot;Démarrer&quot;.</source>
        <translation>Once the mask is in place, click the &quot;Start&quot; button.</translation>
    </message>
    <message>
        <source>La mesure va durer 2 minutes, une fois la mesure effectuée ne pas oublier de retirer le masque.</source>
        <translation>The measurement takes 2 minutes; once it is done, do not forget to remove the mask.</translation>
    </message>
    <message>
        <source> Temps restant (sec)</source>
        <translation> Time left (sec)</translation>
    </message>
    <message>
        <source> Compteur en début d&apos;acquisition</source>
        <translation> Counter at the start</translation>
    </message>
    <message>
        <source> Compteur en fin d&apos;acquisition</source>
        <translation> Counter at the end</translation>
    </message>
    <message>
        <source> Difference Compteur (fin-debut)</source>
        <translation> Counter difference (end-start)</translation>
    </message>
    <message>
        <source> Valeur finale</source>
        <translation> Final value</translation>
    </message>
    <message>
        <source>Sera automatiquement reportée dans la fiche de configuration</source>
        <translation>Will be copied into the configuration form</translation>
    </message>
    <message>
        <source>Démarrer</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Utiliser la valeur et  quitter &gt;&gt;</source>
        <translation>Use the value and  quit &gt;&gt;</translation>
    </message>
    <message>
        <source>La mesure a été interrompue.</source>
        <translation>The measurement was interrupted.</translation>
    </message>
    <message>
        <source>Stopper</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>TFormExcept</name>
    <message>
        <source>Une erreur non gérée s&apos;est produite....</source>
        <translation>An unhandled error occurred....</translation>
    </message>
    <message>
        <source>Copier le contenu</source>
        <translation>Copy the contents</translation>
    </message>
    <message>
        <source>Exception inconnue</source>
        <translation>Unknown exception</translation>
    </message>
</context>
<context>
    <name>TFormLegend</name>
    <message>
        <source>Température du ciel moins celle du sol</source>
        <translation>Sky temperature minus ground temperature</translation>
    </message>
    <message>
        <source>Très nuageux (couvert)</source>
        <translation>Very cloudy (overcast)</translation>
    </message>
    <message>
        <source>Nuageux</source>
        <translation>Cloudy</translation>
    </message>
    <message>
        <source>Ciel clair</source>
        <translation>Clear sky</translation>
    </message>
    <message>
        <source>Bandes du bas, de haut en bas :</source>
        <translation>Bottom strips, top to bottom:</translation>
    </message>
    <message>
        <source>bonnes conditions d&apos;observation</source>
        <translation>good observing conditions</translation>
    </message>
    <message>
        <source>mauvaises</source>
        <translation>bad</translation>
    </message>
    <message>
        <source>pluie</source>
        <translation>rain</translation>
    </message>
    <message>
        <source>pas de pluie</source>
        <translation>no rain</translation>
    </message>
    <message>
        <source>Les seuils des bandes grises se règlent dans la</source>
        <translation>The thresholds of the grey strips are set in the</translation>
    </message>
    <message>
        <source>configuration (ciel nuageux, ciel très nuageux).</source>
        <translation>configuration (cloudy sky, very cloudy sky).</translation>
    </message>
    <message>
        <source>Légende</source>
        <translation>Legend</translation>
    </message>
</context>
<context>
    <name>TFormWebSetup</name>
    <message>
        <source>Configuration de la publication Web</source>
        <translation>Web publishing setup</translation>
    </message>
    <message>
        <source>Activer le transfert des images sur le web</source>
        <translation>Upload the images to the web</translation>
    </message>
    <message>
        <source>Site de dépôt des images</source>
        <translation>Image upload site</translation>
    </message>
    <message>
        <source> Hote ou adresse IP</source>
        <translation> Host or IP address</translation>
    </message>
    <message>
        <source> Uilisateur/login</source>
        <translation> User/login</translation>
    </message>
    <message>
        <source> Mot de passe</source>
        <translation> Password</translation>
    </message>
    <message>
        <source> Repertoire distant</source>
        <translation> Remote folder</translation>
    </message>
    <message>
        <source>Mode passif FTP</source>
        <translation>FTP passive mode</translation>
    </message>
    <message>
        <source>Propriétés des images</source>
        <translation>Image properties</translation>
    </message>
    <message>
        <source> Compression JPEG</source>
        <translation> JPEG compression</translation>
    </message>
    <message>
        <source>Tous graphiques</source>
        <translation>All graphs</translation>
    </message>
    <message>
        <source> Largueur (pixels)</source>
        <translation> Width (pixels)</translation>
    </message>
    <message>
        <source>500</source>
        <translation>500</translation>
    </message>
    <message>
        <source> Hauteur (pixels)</source>
        <translation> Height (pixels)</translation>
    </message>
    <message>
        <source>Récuperer la taille actuelle des graphiques</source>
        <translation>Take the graphs&apos; current size</translation>
    </message>
    <message>
        <source>Graphiques de vent (Rose des vents)</source>
        <translation>Wind graphs (wind rose)</translation>
    </message>
    <message>
        <source> Largueur/Hauteur (pixels)</source>
        <translation> Width/Height (pixels)</translation>
    </message>
    <message>
        <source>Récuperer la taille actuelle du graphique</source>
        <translation>Take the graph&apos;s current size</translation>
    </message>
    <message>
        <source>Graphique vitesse du vent</source>
        <translation>Wind speed graph</translation>
    </message>
    <message>
        <source>Mises à jour</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source> Intervalle de Mise à Jour (sec)</source>
        <translation> Update interval (sec)</translation>
    </message>
    <message>
        <source>300</source>
        <translation>300</translation>
    </message>
    <message>
        <source>Secondes</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source> Compression Jpeg : %d%%</source>
        <translation> JPEG compression: %d%%</translation>
    </message>
    <message>
        <source>Le nom d&apos;hôte ne doit contenir ni blanc, ni &quot;/&quot;, ni &quot;@&quot;, ni retour à la ligne.</source>
        <translation>The host name must contain no blank, no &quot;/&quot;, no &quot;@&quot; and no line break.</translation>
    </message>
    <message>
        <source>L&apos;utilisateur ne doit contenir aucun retour à la ligne.</source>
        <translation>The user name must contain no line break.</translation>
    </message>
    <message>
        <source>Le mot de passe ne doit contenir aucun retour à la ligne.</source>
        <translation>The password must contain no line break.</translation>
    </message>
    <message>
        <source>Le répertoire distant ne doit contenir aucun retour à la ligne.</source>
        <translation>The remote folder must contain no line break.</translation>
    </message>
    <message>
        <source>L&apos;intervalle de mise à jour doit être un nombre entier de secondes de 0 à %d.</source>
        <translation>The update interval must be a whole number of seconds from 0 to %d.</translation>
    </message>
    <message>
        <source>La compression JPEG doit être de 1 à 100 %.</source>
        <translation>The JPEG compression must be from 1 to 100 %.</translation>
    </message>
    <message>
        <source>La taille d&apos;une image doit être un nombre entier de pixels de %d à %d.</source>
        <translation>An image&apos;s size must be a whole number of pixels from %d to %d.</translation>
    </message>
</context>
<context>
    <name>TMainForm_Sky</name>
    <message>
        <source>Moniteur de nuages KESTRIX</source>
        <translation>KESTRIX cloud monitor</translation>
    </message>
    <message>
        <source>Informations</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>  Température extérieure</source>
        <translation>  Outside temperature</translation>
    </message>
    <message>
        <source>???</source>
        <translation>???</translation>
    </message>
    <message>
        <source>  Température ressentie</source>
        <translation>  Wind chill temperature</translation>
    </message>
    <message>
        <source>Pas disponible</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>  Température détect. pluie</source>
        <translation>  Rain sensor temperature</translation>
    </message>
    <message>
        <source>  Température détect. IR</source>
        <translation>  IR detector temperature</translation>
    </message>
    <message>
        <source>  Température CIEL</source>
        <translation>  SKY temperature</translation>
    </message>
    <message>
        <source> Etat du CIEL</source>
        <translation> SKY state</translation>
    </message>
    <message>
        <source>(Il faut au moins 5 mesures pour obtenir une information valide)</source>
        <translation>(At least 5 measurements are needed for valid information)</translation>
    </message>
    <message>
        <source>  Humidité</source>
        <translation>  Humidity</translation>
    </message>
    <message>
        <source> Etat de l&apos;atmosphère</source>
        <translation> Atmosphere state</translation>
    </message>
    <message>
        <source>  Point de rosée</source>
        <translation>  Dew point</translation>
    </message>
    <message>
        <source> Pluie/neige en cours</source>
        <translation> Rain/snow now</translation>
    </message>
    <message>
        <source> Etat relais abri/dôme</source>
        <translation> Shelter/dome relay state</translation>
    </message>
    <message>
        <source>Désactive le relais de fermeture d&apos;urgence d&apos;Abri/Dôme...</source>
        <translation>Releases the shelter/dome emergency close relay...</translation>
    </message>
    <message>
        <source>Désarm.</source>
        <translation>Re-arm</translation>
    </message>
    <message>
        <source>  Direction Vent (Rafale)</source>
        <translation>  Wind direction (gust)</translation>
    </message>
    <message>
        <source>  Vitesse vent (Rafale)</source>
        <translation>  Wind speed (gust)</translation>
    </message>
    <message>
        <source> Etat du vent</source>
        <translation> Wind state</translation>
    </message>
    <message>
        <source>  Puissance chauffage</source>
        <translation>  Heater power</translation>
    </message>
    <message>
        <source>  Tension d&apos;alimentation</source>
        <translation>  Supply voltage</translation>
    </message>
    <message>
        <source>  Lumière</source>
        <translation>  Light</translation>
    </message>
    <message>
        <source>  Magnitude /sec²</source>
        <translation>  Magnitude /sec²</translation>
    </message>
    <message>
        <source>  Etat du fond de ciel</source>
        <translation>  Sky background state</translation>
    </message>
    <message>
        <source>(Il faut au moins deux mesures pour obtenir une information valide)</source>
        <translation>(At least two measurements are needed for valid information)</translation>
    </message>
    <message>
        <source>Météo</source>
        <translation>Weather</translation>
    </message>
    <message>
        <source>Mesure toute les :</source>
        <translation>Measured every:</translation>
    </message>
    <message>
        <source>Prochaine mesure dans :</source>
        <translation>Next measurement in:</translation>
    </message>
    <message>
        <source>Derniere mesure effectuée il y a :</source>
        <translation>Last measurement taken:</translation>
    </message>
    <message>
        <source>Lumière</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>TEST EXCEPTION</source>
        <translation>TEST EXCEPTION</translation>
    </message>
    <message>
        <source>  Etat communication RS232</source>
        <translation>  RS232 link state</translation>
    </message>
    <message>
        <source>12345678901234567890123456789012345678901234567890123456789012345678901234567890</source>
        <translation>12345678901234567890123456789012345678901234567890123456789012345678901234567890</translation>
    </message>
    <message>
        <source>Volts (IR det debug)</source>
        <translation>Volts (IR det debug)</translation>
    </message>
    <message>
        <source>Température Ext.</source>
        <translation>Outside temp.</translation>
    </message>
    <message>
        <source>Couverture nuageuse et pluie</source>
        <translation>Cloud cover and rain</translation>
    </message>
    <message>
        <source>Voir différence Ciel - Sol</source>
        <translation>Show Sky - Ground difference</translation>
    </message>
    <message>
        <source>Fond ciel (Magn/sec²)</source>
        <translation>Sky background (Mag/sec²)</translation>
    </message>
    <message>
        <source>Vent</source>
        <translation>Wind</translation>
    </message>
    <message>
        <source>Humidité (RH %)</source>
        <translation>Humidity (RH %)</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Chauffage (debug)</source>
        <translation>Heater (debug)</translation>
    </message>
    <message>
        <source>Statistiques</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Graphiques</source>
        <translation>Graphs</translation>
    </message>
    <message>
        <source>Montrer dernier(es)</source>
        <translation>Show last</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Langues</source>
        <translation>Languages</translation>
    </message>
    <message>
        <source>Sauver copie écran</source>
        <translation>Save screen copy</translation>
    </message>
    <message>
        <source>Sauver images pour transfert FTP</source>
        <translation>Save images for FTP upload</translation>
    </message>
    <message>
        <source>Exporter les données en CSV</source>
        <translation>Export the data as CSV</translation>
    </message>
    <message>
        <source>Voir le répertoire de fichiers de données</source>
        <translation>Show the data files folder</translation>
    </message>
    <message>
        <source>Voir le répertoire des images sauvées</source>
        <translation>Show the saved images folder</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Copier image</source>
        <translation>Copy image</translation>
    </message>
    <message>
        <source>heure</source>
        <translation>hour</translation>
    </message>
    <message>
        <source>6 heures</source>
        <translation>6 hours</translation>
    </message>
    <message>
        <source>24 heures</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>3 jours</source>
        <translation>3 days</translation>
    </message>
    <message>
        <source>semaine</source>
        <translation>week</translation>
    </message>
    <message>
        <source>mois</source>
        <translation>month</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Publication Web</source>
        <translation>Web publishing</translation>
    </message>
    <message>
        <source>Francais</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Anglais</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Restaurer</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Moniteur de nuages</source>
        <translation>Cloud monitor</translation>
    </message>
    <message>
        <source>v1.41 01/04/10</source>
        <translation>v1.41 04/01/10</translation>
    </message>
    <message>
        <source>Erreur de test levée par le bouton TEST EXCEPTION</source>
        <translation>Test error raised by the TEST EXCEPTION button</translation>
    </message>
    <message>
        <source>Fichier CSV (*.CSV)</source>
        <translation>CSV file (*.CSV)</translation>
    </message>
</context>
<context>
    <name>TStatisticsPage</name>
    <message>
        <source>Dates de début pour le calcul des statistiques</source>
        <translation>Start of the statistics period</translation>
    </message>
    <message>
        <source>Date de début</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>Dates de fin pour le calcul des statistiques</source>
        <translation>End of the statistics period</translation>
    </message>
    <message>
        <source>Date de fin</source>
        <translation>End date</translation>
    </message>
    <message>
        <source>Le calcul s&apos;effectue avec toutes les données du fichier &quot;data.bin&quot;.</source>
        <translation>The statistics use all the data of the file &quot;data.bin&quot;.</translation>
    </message>
    <message>
        <source>Calculer statistiques ....</source>
        <translation>Compute statistics ....</translation>
    </message>
    <message>
        <source>  Date de début stats</source>
        <translation>  Stats start date</translation>
    </message>
    <message>
        <source>  Date de fin de stats </source>
        <translation>  Stats end date </translation>
    </message>
    <message>
        <source>  Nbre échantillons </source>
        <translation>  Number of samples </translation>
    </message>
    <message>
        <source>  Durée des mesures </source>
        <translation>  Measured time </translation>
    </message>
    <message>
        <source>La nuit est considérée comme NUIT lorsque la magnitude par secondes carrée est supérieure à 14.</source>
        <translation>It counts as NIGHT when the sky&apos;s magnitude per square arcsecond is above 14.</translation>
    </message>
    <message>
        <source>  Durée des mesures (Nuit) </source>
        <translation>  Measured time (night) </translation>
    </message>
    <message>
        <source>  Durée des mesures (Jour) </source>
        <translation>  Measured time (day) </translation>
    </message>
</context>
<context>
    <name>TStatusLoadDatas</name>
    <message>
        <source>Chargement des points préalablement enregistrés...... </source>
        <translation>Loading the points stored before...... </translation>
    </message>
</context>
<context>
    <name>WebPublishing</name>
    <message>
        <source>%s des images publiées : %d pixels, hors de %d..%d</source>
        <translation>%s of the published images: %d pixels, outside %d..%d</translation>
    </message>
    <message>
        <source>Qualité JPEG %d hors de 1..100</source>
        <translation>JPEG quality %d outside 1..100</translation>
    </message>
    <message>
        <source>Largeur</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Hauteur</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Largeur du vent</source>
        <translation>Wind graph width</translation>
    </message>
    <message>
        <source>Hauteur du vent</source>
        <translation>Wind graph height</translation>
    </message>
    <message>
        <source>Côté de la rose des vents</source>
        <translation>Wind rose side</translation>
    </message>
    <message>
        <source>Les graphiques ne sont pas encore affichés</source>
        <translation>The graphs are not shown yet</translation>
    </message>
    <message>
        <source>Publication Web -&gt; </source>
        <translation>Web publishing -&gt; </translation>
    </message>
    <message>
        <source>Sauver copie écran -&gt; </source>
        <translation>Save screen copy -&gt; </translation>
    </message>
    <message>
        <source>Sauver images pour transfert FTP -&gt; </source>
        <translation>Save images for FTP upload -&gt; </translation>
    </message>
    <message>
        <source>Brumacast : mot de passe FTP de la publication Web</source>
        <translation>Brumacast: web publishing FTP password</translation>
    </message>
    <message>
        <source>Aucun trousseau de clés ne répond : le mot de passe FTP est gardé pour cette session seulement.</source>
        <translation>No keyring answers: the FTP password is kept for this session only.</translation>
    </message>
</context>
</TS>
