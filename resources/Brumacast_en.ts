<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr_FR">
<context>
    <name>DarkCount</name>
    <message>
        <source>La mesure n&apos;est pas valide, de la lumière a du arriver sur la photodiode...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La mesure n&apos;est pas valide, l&apos;horloge du PC a été changée pendant la mesure...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La valeur finale (%1.5f) est trop importante ! Il doit y avoir des fuites de lumière...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La valeur finale (%1.5f) est trop faible ! Le compteur de la photodiode n&apos;a pas avancé pendant la mesure...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReadingView</name>
    <message>
        <source>Pas disponible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NUIT &quot;GRISE&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRES COUVERT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COUVERT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEGAGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRES HUMIDE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HUMIDE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRES VENTEUX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VENTEUX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CALME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NUIT NOIRE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nuit noire sans Lune</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crépuscule terminant, présence de Lune ou de forte pollution lumineuse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CREPUSCULE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crépuscule avancé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JOUR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jour (Soleil levé)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Non Actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pas de données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dégivrage actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séchage consécutif à la pluie/neige</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>Affichage des données des %1.0f dernier(s) jour(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>En vert clair, SI le vent est inférieur à %d</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> + ciel trés dégagé (Tciel&lt;%d°C) + pas de pluie, et ciel noir (Magn/sec²&gt;%1.0f)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Affiché à </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> enregistrements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Récupère les donnée(s) EEPROM Kestrix : %d/%d</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A récupéré %d donnée(s) EEPROM Kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%d données totales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>   Transfert FTP en cours (</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>   Transfert FTP en attente (</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormConfigBrumac</name>
    <message>
        <source>Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connectivité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port série RS232</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Numéro de port série COM RS232</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Port série COM sur BlueTooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Config Kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mémoire interne Kestrix (EEPROM)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Intervalle d&apos;enregistrement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrement interne EEPROM  dans le Kestrix.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 secondes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 secondes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>45 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 heure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Durée d&apos;enregistrement possible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temps d&apos;enregistrement par l&apos;EEPROM interne au kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NB : ceci définit le temps d&apos;enregistrement EEPROM entre deux mesures lorsque le logiciel PC n&apos;est pas actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spécial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interdire le réchauffage du capteur de pluie </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NB : celui-ci est actif quand il pleut, ou quand l&apos;hydrométrie est élévée et la température basse. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photodiode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temps d&apos;intégration de la photodiode (30s mini)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Courant d&apos;obscurité photodiode (ticks par 1/100sec)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.0025</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Effectue la mesure automatique du courant d&apos;obscurité...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gain capteur IR (Couverture du ciel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valeur du gain (étage 1 et 2) </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention, toute mauvaise valeur peut compromettre la mesure de la couverture nuageuse!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>505</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Facteur de correction d&apos;humidité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Facteur de correction (0.8 à 1.2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention, cette valeur doit être changée en connaissance de cause...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration interne Kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Date interne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date interne dans le Kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Temps écoulé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temps écoulé depuis le dernier boot du Kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers de sortie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Fichier d&apos;enregistrement binaire</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier binaire contenant toute les données accumulées au fil du temps...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Intervalle d&apos;enregistrement auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intervalle de temps entre chaque enregistrement de points dans le fichier/graphique de données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20s (1x)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>40s (2x)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60s (3x)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>120s (6x)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300s (15x)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>600s (30x)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Nbre de mois de données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indique le nombre de mois de données à charger au démarrage du logiciel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier ligne texte à ligne unique avec dernières informations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compatible Boltwood Cloud Sensor I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compatible Boltwood Cloud Sensor II</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Un fichier &quot;infodata.txt&quot; est automatiquement écrit ici :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Affichages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Affichage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher les données QUE de(s) dernier(e)s </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 heures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 jours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 jours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 jours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 mois</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 mois</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 année</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>toutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Ceci permet d&apos;afficher les dernieres données plus rapidement)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Magnitude fond de ciel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher la magnitude par seconde carré, sinon afficher sous forme d&apos;unité arbitraire de luminosité de fond de ciel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs/Journaux</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier log d&apos;exploitation : log.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niveau des messages </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Basique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Un fichier est généré par 24h</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier log des connexions FTP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critères fermeture urgence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critère fermeture abri/dôme (Commande du relais interne Kestrix)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer le dome/abri selon les critères suivants</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NB : Le critère &quot;pluie&quot; ferme l&apos;abri/dôme quelque soient les critères, ou l&apos;activation des critères suivants.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ferme l&apos;abri/dôme si un des critères suivant est supérieur à :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Température du ciel-sol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(°C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(20 à -75)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Taux d&apos;humidité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>80</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(%RH)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(0 à 100)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Vent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(km/h)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(0 à 255)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Nuit/Jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NB : Ces valeurs sont envoyées au Kestrix, qui les gère sans PC allumé, ni connecté au Kestrix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Jouer un son (.wav) lorsque cet événement se produit </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne pas jouer le son</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Laisser la case vide pour aucun son à jouer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Executer le programme lorsque cet événement se produit </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne pas executer le fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Laisser la case vide si aucun programme n&apos;est choisi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seuils</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seuils de couverture nuageuse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Au-dessus de cette température de ciel, ce dernier sera considéré comme totalement couvert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Au-dessus de cette température de ciel, ce dernier sera considéré comme partiellement couvert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seuils de vitesses de vent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Au-dessus de cette vitesse de Vent, les conditions seront très venteuses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Au-dessus de cette vitesse de Vent, les conditions seront un peu venteuses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Jouer un son lorsque de bonnes conditions se produisent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bonne conditions =  peu de vent, ciel dégagé, nuit noire... (en vert sur le graphique couverture nuageuses)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne joue pas le fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Jouer un son lorsque la perte de bonnes conditions se produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perte de bonne conditions =  trop de vent, ciel couvert, nuit trop claire... (passage au rouge dans le graphique)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Efface le fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ceci va durer deux minutes, SVP réalisez cette calibration la nuit avec un cache qui empêche la moindre lumière d&apos;atteindre la photodiode ! Continuer ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormDlgDarkCompute</name>
    <message>
        <source>Cette fiche permet de mesurer le courant d&apos;obscurité de la photodiode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne réaliser cette mesure QUE de nuit sans Lune, et cachez la fenêtre de la photodiode avec un masque opaque à la lumière.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Une fois le masque positionné, cliquer sur le bouton &quot;Démarrer&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La mesure va durer 2 minutes, une fois la mesure effectuée ne pas oublier de retirer le masque.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Temps restant (sec)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Compteur en début d&apos;acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Compteur en fin d&apos;acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Difference Compteur (fin-debut)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Valeur finale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sera automatiquement reportée dans la fiche de configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Démarrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utiliser la valeur et  quitter &gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La mesure a été interrompue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopper</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormExcept</name>
    <message>
        <source>Une erreur non gérée s&apos;est produite....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier le contenu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exception inconnue</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TMainForm_Sky</name>
    <message>
        <source>Moniteur de nuages KESTRIX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Température extérieure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>???</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Température ressentie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pas disponible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Température détect. pluie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Température détect. IR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Température CIEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Etat du CIEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Il faut au moins 5 mesures pour obtenir une information valide)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Humidité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Etat de l&apos;atmosphère</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Point de rosée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Pluie/neige en cours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Etat relais abri/dôme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Désactive le relais de fermeture d&apos;urgence d&apos;Abri/Dôme...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Désarm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Direction Vent (Rafale)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Vitesse vent (Rafale)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Etat du vent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Puissance chauffage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Tension d&apos;alimentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Lumière</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Magnitude /sec²</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Etat du fond de ciel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Il faut au moins deux mesures pour obtenir une information valide)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Météo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mesure toute les :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prochaine mesure dans :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Derniere mesure effectuée il y a :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumière</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TEST EXCEPTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Etat communication RS232</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12345678901234567890123456789012345678901234567890123456789012345678901234567890</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volts (IR det debug)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Température Ext.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couverture nuageuse et pluie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voir différence Ciel - Sol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fond ciel (Magn/sec²)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Humidité (RH %)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chauffage (debug)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statistiques</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graphiques</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Montrer dernier(es)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Langues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauver copie écran</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauver images pour transfert FTP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter les données en CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voir le répertoire de fichiers de données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voir le répertoire des images sauvées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>heure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 heures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 heures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 jours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>semaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mois</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publication Web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Francais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anglais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restaurer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moniteur de nuages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>v1.41 01/04/10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur de test levée par le bouton TEST EXCEPTION</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
